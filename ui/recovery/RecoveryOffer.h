#pragma once

#include <QString>

class DocManager;
class QWidget;
class RecoveryLock;

// At start: the recovery records that editors which no longer run left behind, offered one question per project.
// "Восстановить" opens the project with the changes applied and marked modified (into a new project without a
// name when its file changed or went since), "Удалить" deletes the record, "Позже" keeps it for the next start.
class RecoveryOffer {
public:
    // The records of folder (the user's recovery folder when empty).
    explicit RecoveryOffer(QString folder = {});

    // Asks about every abandoned record, in the order they were begun. The number of projects restored.
    int run(DocManager& manager, QWidget* parent);

private:
    bool offer(RecoveryLock& lock, DocManager& manager, QWidget* parent);

    QString m_strFolder;
};
