// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// Asks for the password that opens an encrypted PDF file: a masked line edit, OK and Cancel,
// and a line that says why it asks again (a wrong password). Every widget carries a
// "qtspyName" so the automation driver can fill it in and press OK.
//
// The password lives only in the line edit and in what password() hands out; clearPassword()
// wipes the edit once the caller has it. GUI thread only.

#include <QByteArray>
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class KxPasswordDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit KxPasswordDialog(const QString& fileName, QWidget* parent = nullptr);

    // Shown under the question; empty hides the line.
    void setMessage(const QString& message);
    QString message() const;
    // UTF-8, as MuPDF takes it.
    QByteArray password() const;
    void clearPassword();

private:
    QLabel* m_message = nullptr;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_ok = nullptr;
};
