#pragma once

#include <QValidator>

// Refuses input that holds a character outside code page 1251, so nothing typed or pasted is ever replaced.
class Cp1251Validator : public QValidator {
    Q_OBJECT
public:
    explicit Cp1251Validator(QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;
};
