// SPDX-License-Identifier: MIT
#include "kxhosttipsdialog.h"

#include "kvelkstyle.h"

#include "irostringsmap.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// A null map and a failed lookup both give an empty string, so initialize() can run without
// parameters. The key's buffer is passed on directly and belongs to the caller's string, which
// lives through the call.
QString mapValue(IROStringsMap* map, const QString& key)
{
    KBstr value;
    if (!map || kFailed(map->value(reinterpret_cast<const char16_t*>(key.utf16()), value.put())))
        return QString();
    return value.toQString();
}
} // namespace

KxHostTipsDialog::KxHostTipsDialog(QWidget* parent)
    : KxHostDialog(parent, QStringLiteral("KxHostTipsDialog"))
{
    m_content = new QLabel(body());
    setSpyName(m_content, QStringLiteral("TipContent"));
    m_content->setWordWrap(true);
    m_content->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    body()->setFixedWidth(KVelkStyle::dpiScaledInt(332));
    bodyLayout()->addWidget(m_content);
    bodyLayout()->addStretch(1);
    m_ok = addRowButton(tr("OK"), QStringLiteral("btnOK"), true);
    // OK reports its own code, while the close button and Escape go through the base class and
    // report the close result set below.
    connect(m_ok, &QPushButton::clicked, this, [this] { done(KDlgResultOk); });
    setCloseResult(KDlgResultCancel);
    setTitleText(tr("Tips"));
    setMinimumSize(KVelkStyle::dpiScaledSize(QSize(380, 174)));
}

KxHostTipsDialog::~KxHostTipsDialog() = default;

HRESULT KxHostTipsDialog::initialize()
{
    IROStringsMap* map = objParam();
    // Set without a test, so a missing text empties the label; title and button text are replaced
    // only by non-empty values and otherwise keep the constructor's defaults.
    m_content->setText(mapValue(map, QStringLiteral("Tips")));
    const QString title = mapValue(map, QStringLiteral("Title"));
    if (!title.isEmpty())
        setTitleText(title);
    const QString ok = mapValue(map, QStringLiteral("OKTips"));
    if (!ok.isEmpty())
        m_ok->setText(ok);
    // Has to follow the text changes, since the size is computed from the current contents.
    adjustSize();
    return KxHostDialog::initialize();
}

QString KxHostTipsDialog::contentText() const
{
    return m_content->text();
}

int KxHostTipsDialog::dialogId()
{
    return KDlgHostTips;
}

// The button takes no focus and is not auto-default, so Return would not click it; it is handled
// here instead. Escape goes on to the base class.
void KxHostTipsDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        done(KDlgResultOk);
        return;
    }
    KxHostDialog::keyPressEvent(event);
}
