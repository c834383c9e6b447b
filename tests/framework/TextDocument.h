#pragma once

#include "Document.h"

#include <QString>

// A document whose content is the text of its file; it counts its loads and can be told to fail them.
class TextDocument : public Document {
    Q_OBJECT
public:
    enum class Failure { None, ReturnFalse, Throw };

    TextDocument();

    QString text = QStringLiteral("constructed");

    // Loads of any text document so far, and how the next loads and saves behave.
    static inline int loads = 0;
    static inline int saves = 0;
    static inline Failure loadFailure = Failure::None;
    static inline Failure saveFailure = Failure::None;
    // How many saves were prepared, and whether the next ones may go on.
    static inline int prepares = 0;
    static inline bool refuseSaves = false;
    static void reset();

protected:
    bool loadFromPath(const QString& path) override;
    bool saveToPath(const QString& path) override;
    bool prepareSave() override;
};
