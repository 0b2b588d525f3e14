// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kxpassworddialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Builds the whole prompt in the constructor, from the question down to the buttons, and wires OK
// and Cancel to QDialog's accept and reject, so the result of the dialog tells the caller which
// was pressed. The caller then reads password() and empties the edit with clearPassword(). Closing
// the dialog does not clear the edit, so that call is a step of its own.
void setSpyName(QObject* object, const char* name)
{
    object->setProperty("qtspyName", QString::fromLatin1(name));
}

} // namespace

KxPasswordDialog::KxPasswordDialog(const QString& fileName, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FolioPasswordDialog"));
    setSpyName(this, "FolioPasswordDialog");
    setWindowTitle(tr("Password"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* question = new QLabel(
        tr("%1 is protected. Enter the password that opens it:").arg(fileName.toHtmlEscaped()),
        this);
    setSpyName(question, "FolioPasswordQuestion");
    question->setWordWrap(true);
    layout->addWidget(question);

    m_edit = new QLineEdit(this);
    setSpyName(m_edit, "FolioPasswordEdit");
    m_edit->setEchoMode(QLineEdit::Password);
    // No input method or completion may keep a copy of what is typed.
    m_edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    layout->addWidget(m_edit);

    m_message = new QLabel(this);
    setSpyName(m_message, "FolioPasswordMessage");
    m_message->setStyleSheet(QStringLiteral("color: #b00020;"));
    // Takes no room in the layout while hidden; setMessage() shows it once there is text.
    m_message->hide();
    layout->addWidget(m_message);

    auto* buttons = new QDialogButtonBox(this);
    setSpyName(buttons, "FolioPasswordButtons");
    m_ok = buttons->addButton(QDialogButtonBox::Ok);
    setSpyName(m_ok, "FolioPasswordOk");
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    setSpyName(cancel, "FolioPasswordCancel");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Return pressed in the edit then acts as OK.
    m_ok->setDefault(true);
    m_edit->setFocus();
}

void KxPasswordDialog::setMessage(const QString& message)
{
    // The text is replaced even when empty, so message() never returns an earlier reason after the
    // line is hidden.
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
}

QString KxPasswordDialog::message() const
{
    return m_message->text();
}

QByteArray KxPasswordDialog::password() const
{
    // Encodes into a new byte array on each call: "é" gives two bytes.
    return m_edit->text().toUtf8();
}

void KxPasswordDialog::clearPassword()
{
    // Empties the edit only; arrays already returned by password() keep their bytes and are the
    // caller's to deal with.
    m_edit->clear();
}
