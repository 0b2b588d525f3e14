// SPDX-License-Identifier: MIT
#include "ui/kxmessagedialogbase.h"

#include "ui/kdpiscaling.h"
#include "ui/kwidgetstyles.h"

#include "ishelldialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QVariant>

namespace {
// Builds the fixed frame of a message dialog: a title row, an empty content widget and a button
// row stacked in one vertical layout. A button click runs through a slot to a virtual do-method,
// which ends the dialog through done() with a result code, so a subclass can change the outcome by
// overriding the do-method without reconnecting anything. The constructor applies no colours or
// style sheets: updateSkin() sets them, and setDialogStyle() sets the property that the icon's
// sheet selects its picture by.
const QString kDialogTheme = QStringLiteral("KxPdfDialog");

QPushButton* makeButton(QWidget* parent, const char* spyName)
{
    auto* button = new QPushButton(parent);
    button->setProperty("qtspyName", QString::fromLatin1(spyName));
    // Neither a click nor Tab moves the keyboard focus to the button.
    button->setFocusPolicy(Qt::NoFocus);
    // Return is the dialog's own key; no button may take it as the default one.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}
} // namespace

KxMessageDialogBase::KxMessageDialogBase(QWidget* parent)
    : KxPdfMetroStyleDialog(parent, true, dpiScaledInt(4))
{
    m_iconLabel = new QLabel(this);
    m_iconLabel->setProperty("qtspyName", QStringLiteral("lbIcon"));
    m_iconLabel->setFixedSize(scaleSizeForDpi(QSize(24, 24)));
    m_iconLabel->hide();

    m_titleLabel = new QLabel(this);
    m_titleLabel->setProperty("qtspyName", QStringLiteral("lbTitle"));
    m_titleLabel->setFixedHeight(dpiScaledInt(24));

    m_closeButton = makeButton(this, "btnClose");
    m_closeButton->setFixedSize(scaleSizeForDpi(QSize(16, 16)));

    m_contentWidget = new QWidget(this);
    m_contentWidget->setFixedWidth(dpiScaledInt(332));
    m_contentWidget->setMinimumHeight(dpiScaledInt(46));

    m_yesOkButton = makeButton(this, "btnYesOK");
    m_yesOkButton->setText(tr("OK"));
    m_yesOkButton->setMinimumWidth(dpiScaledInt(80));
    m_yesOkButton->setFixedHeight(dpiScaledInt(30));

    m_cancelButton = makeButton(this, "btnCancel");
    m_cancelButton->setText(tr("Cancel"));
    m_cancelButton->setMinimumWidth(dpiScaledInt(80));
    m_cancelButton->setFixedHeight(dpiScaledInt(30));
    // Hidden by default, so unless something shows it, doYesOK() reports OK (1) and not Yes (6).
    m_cancelButton->hide();

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(dpiScaledInt(10));
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->addWidget(m_iconLabel);
    titleRow->addWidget(m_titleLabel);
    titleRow->addStretch();
    titleRow->addWidget(m_closeButton);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(dpiScaledInt(12));
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->addStretch();
    buttonRow->addWidget(m_yesOkButton);
    buttonRow->addWidget(m_cancelButton);

    m_mainLayout = new QVBoxLayout(this);
    m_mainLayout->setSpacing(0);
    m_mainLayout->setContentsMargins(scaleMarginsForDpi(QMargins(24, 22, 24, 22)));
    m_mainLayout->addLayout(titleRow);
    m_mainLayout->addWidget(m_contentWidget);
    m_mainLayout->addLayout(buttonRow);

    // Before scaling, 380 is the content width of 332 plus the margin of 24 on each side. The rows
    // need 22 + 24 + 46 + 30 + 22 = 144 in height, so 174 leaves 30 to spare.
    setMinimumSize(scaleSizeForDpi(QSize(380, 174)));

    connect(m_yesOkButton, &QPushButton::clicked, this, &KxMessageDialogBase::onYesOKClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &KxMessageDialogBase::onCancelClicked);
    connect(m_closeButton, &QPushButton::clicked, this, &KxMessageDialogBase::onCloseClicked);
}

KxMessageDialogBase::~KxMessageDialogBase() = default;

void KxMessageDialogBase::applyStyleProperty(QWidget* widget, const QString& style)
{
    widget->setProperty("Style", style);
    // Qt evaluates selectors such as [Style="Error"] when a widget is polished, so the new
    // property value would not show without this round trip.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

void KxMessageDialogBase::setDialogStyle(const QString& style)
{
    if (!style.isEmpty())
        m_iconLabel->show();
    applyStyleProperty(m_iconLabel, style);
    applyStyleProperty(m_titleLabel, style);
    applyStyleProperty(m_yesOkButton, style);
}

void KxMessageDialogBase::updateSkin()
{
    // The corner radius of 4 repeats the one the constructor passes to the base class for the
    // shadow border. Change both together, or the background's corners no longer fit the shadow.
    setStyleSheet(
        QStringLiteral("QDialog{background:%1;font-family: Microsoft YaHei;border: %2px solid %3; "
                       "border-radius: %4px;}")
            .arg(themeColorRgba(kDialogTheme, QStringLiteral("background"),
                                QColor(255, 255, 255, 255)))
            .arg(dpiScaledInt(1))
            .arg(themeColorRgba(kDialogTheme, QStringLiteral("border"), QColor(183, 191, 208, 51)))
            .arg(dpiScaledInt(4)));
    // A style other than "Warning" or "Error" matches neither rule, so the icon gets no picture
    // from this sheet.
    m_iconLabel->setStyleSheet(QStringLiteral(
        "QLabel[Style=\"Warning\"]{image: url(:/icons_svg/32x32/Pdf_Link_NewWarning.svg);}"
        "QLabel[Style=\"Error\"]{image: url(:/icons_svg/32x32/Pdf_ExportFile_Fail.svg);}"));
    m_titleLabel->setStyleSheet(labelStyle(
        20, themeColorRgba(kDialogTheme, QStringLiteral("title-text"), QColor(36, 47, 68))));
    m_yesOkButton->setStyleSheet(blueButtonStyle(true, 52));
    m_cancelButton->setStyleSheet(grayButtonStyle(14));
    m_closeButton->setStyleSheet(closeButtonStyle());
}

void KxMessageDialogBase::doYesOK()
{
    // isHidden() reads the button's own state. isVisible() would also be false while the dialog
    // itself is not on screen, and would then turn a Yes into an OK.
    done(m_cancelButton->isHidden() ? KDlgResultOk : KDlgResultYes);
}

void KxMessageDialogBase::doCancel()
{
    done(KDlgResultCancel);
}

void KxMessageDialogBase::doClose()
{
    done(KDlgResultCancel);
}

void KxMessageDialogBase::onYesOKClicked()
{
    doYesOK();
}

void KxMessageDialogBase::onCancelClicked()
{
    doCancel();
}

void KxMessageDialogBase::onCloseClicked()
{
    doClose();
}
