// SPDX-License-Identifier: MIT
#include "kxpdfdeletepagesdialog.h"

#include "kdeletepagesrange.h"
#include "kxpdfdeletepagestask.h"

#include "core/kdiagnosticpost.h"
#include "core/kpageselection.h"
#include "ui/kdpiscaling.h"
#include "ui/krostringsmapimpl.h"
#include "ui/kwidgetstyles.h"
#include "ui/kxpdftooltipwidget.h"
#include "usage/kusageevent.h"

#include "ikapplication.h"
#include "ikdocument.h"
#include "ikpdfview.h"
#include "ishelldialog.h"
#include "kapplication.h"
#include "kfeatureconfig.h"
#include "kxshelldialogfactory.h"
#include "ktriggerroutinesinfosender.h"

#include <QCloseEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

// The request belongs to the command and lives while ShowModal runs; the dialog edits its
// pages. A deletion is running from a successful task start until the end signal
// (m_progress.isRunning()); every way out of it goes through endDeletion().

namespace {
// Lets the user delete the pages already held in the request or pages typed as a range, with two
// radio buttons choosing between them. Typed text is checked at each change, and onConfirm checks
// it again before it writes zero-based pages into the request and calls startDeletion. The task
// then reports through queued signals: onProgressUpdate feeds the progress dialog, and
// onDeleteDone or onDeleteCancles ends the run and closes this dialog. dialogUserdataChanged has
// to supply the request and the host access first, since onConfirm does nothing without a request.
// ShowModal drops both once the run is over.
const QString kModule = QStringLiteral("pdfpagedelete");

QString number(int n)
{
    return QString::number(n);
}

void spy(QWidget* widget, const char* name)
{
    widget->setProperty("qtspyName", QString::fromLatin1(name));
}

// Asks the host for the view at each call instead of keeping it. The result can be null, so
// callers test it before use.
KComPtr<IKPdfView> pdfView(const KHostAccess& host)
{
    return host.view().query<IKPdfView>();
}

// Dialog 16407 is the host's to create while the module is loaded.
struct KDeletePagesDialogRegistration
{
    // Runs through g_registration when the module's static objects are built, so no other code has
    // to call it. The destructor passes the same id and creator back.
    KDeletePagesDialogRegistration()
    {
        KxShellDialogFactory::registerDialog(KDlgDeletePages,
                                             &KxPdfDeletePagesDialog::createShellDialog);
    }
    ~KDeletePagesDialogRegistration()
    {
        KxShellDialogFactory::unregisterDialog(KDlgDeletePages,
                                               &KxPdfDeletePagesDialog::createShellDialog);
    }
} g_registration;
} // namespace

// Refuses every interface id and nulls the output, so the caller is not left with a stale pointer.
// The handler is a plain member of the dialog and its reference counts are constants: it lives
// exactly as long as the dialog, whatever references a caller takes.
HRESULT KxPdfDeletePagesDialog::CancelHandler::QueryInterface(const KIID&, void** object)
{
    if (object)
        *object = nullptr;
    return E_NOTIMPL;
}

// The widgets must exist before anything else here runs: applyAdjustedLayout moves them between
// rows and the connections take their pointers.
KxPdfDeletePagesDialog::KxPdfDeletePagesDialog(QWidget* parent)
    : KxPdfMetroStyleDialog(parent, true, 0), m_task(new KxPdfDeletePagesTask), m_progress(this)
{
    setObjectName(QStringLiteral("KxPdfDeletePagesDialog"));
    buildLayout();
    if (KFeatureConfig::boolValue(QStringLiteral("PdfDeletePage"), QStringLiteral("adjustLayout")))
        applyAdjustedLayout();
    setInputMethodHints(Qt::ImhHiddenText);

    // toggled fires for checking and for unchecking, so one switch runs both handlers, the button
    // that loses its check first. Going back to the selection, onInputPagesChecked(false) sets
    // isList and then onSelectPagesChecked(true) restores the saved request over it. The handlers
    // rely on that order.
    connect(m_checkPagesButton, &QRadioButton::toggled, this,
            &KxPdfDeletePagesDialog::onSelectPagesChecked);
    connect(m_inputPagesButton, &QRadioButton::toggled, this,
            &KxPdfDeletePagesDialog::onInputPagesChecked);
    connect(m_okButton, &QPushButton::clicked, this, &KxPdfDeletePagesDialog::onConfirm);
    connect(m_cancelButton, &QPushButton::clicked, this, &KxPdfDeletePagesDialog::onCancle);
    connect(m_closeButton, &QPushButton::clicked, this, &KxPdfDeletePagesDialog::onClose);
    connect(m_task.get(), &KxPdfDeletePagesTask::onDeletePageDone, this,
            &KxPdfDeletePagesDialog::onDeleteDone);
    connect(m_task.get(), &KxPdfDeletePagesTask::onCancled, this,
            &KxPdfDeletePagesDialog::onDeleteCancles);
    connect(m_task.get(), &KxPdfDeletePagesTask::deleteProgressUpdate, this,
            &KxPdfDeletePagesDialog::onProgressUpdate);
    connect(m_rangeEdit, &QLineEdit::textChanged, this,
            &KxPdfDeletePagesDialog::onInputPagesChanged);
    m_tipButton->installEventFilter(this);
}

KxPdfDeletePagesDialog::~KxPdfDeletePagesDialog()
{
    // The tip button is a child widget and is deleted later, by the QWidget base, when this
    // class's own part is already gone. It has to stop sending its events here before that.
    m_tipButton->removeEventFilter(this);
    // A run still in the pool reads the task: it ends before the task goes.
    m_task->cancelAndWait();
}

IShellDialogInit* KxPdfDeletePagesDialog::createShellDialog(QWidget* parent)
{
    return new KxPdfDeletePagesDialog(parent);
}

// Each build method appends to m_mainLayout, so the layout comes first and the order of the calls
// is the order on screen. The range row can be disabled only after buildChoiceRows has created it.
void KxPdfDeletePagesDialog::buildLayout()
{
    m_mainLayout = new QVBoxLayout(this);
    m_mainLayout->setContentsMargins(scaleMarginsForDpi(QMargins(20, 26, 24, 24)));
    m_mainLayout->setSpacing(0);
    buildTitleBar();
    buildChoiceRows();
    buildHintRow();
    buildButtonRow();
    setMinimumSize(scaleSizeForDpi(QSize(415, 284)));
    setRangeRowEnabled(false);
}

void KxPdfDeletePagesDialog::buildTitleBar()
{
    m_titleBar = new QWidget(this);
    auto* titleLayout = new QHBoxLayout(m_titleBar);
    titleLayout->setContentsMargins(scaleMarginsForDpi(QMargins(10, 0, 6, 0)));
    titleLayout->setSpacing(0);
    m_titleLabel = new QLabel(tr("Delete Pages"), m_titleBar);
    spy(m_titleLabel, "QLabel_hintLabel");
    m_titleLabel->setFixedHeight(dpiScaledInt(31));
    m_closeButton = new QPushButton(m_titleBar);
    spy(m_closeButton, "QPushBtn_closeBtn");
    m_closeButton->setFixedSize(scaleSizeForDpi(QSize(24, 24)));
    // Neither a click nor the Tab key moves the focus to the close button.
    m_closeButton->setFocusPolicy(Qt::NoFocus);
    titleLayout->addWidget(m_titleLabel);
    titleLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    titleLayout->addWidget(m_closeButton);
    m_mainLayout->addWidget(m_titleBar);
    m_mainLayout->addItem(new QSpacerItem(40, 18, QSizePolicy::Fixed, QSizePolicy::Fixed));
}

// Both radio buttons are children of the dialog itself, which makes Qt treat them as mutually
// exclusive although they sit in different layouts. Giving one of them another parent would let
// both be checked at once.
void KxPdfDeletePagesDialog::buildChoiceRows()
{
    m_selectRow = new QHBoxLayout;
    m_selectRow->setContentsMargins(0, 0, 0, 0);
    m_selectRow->setSpacing(0);
    m_checkPagesButton = new QRadioButton(tr("delete checked pages"), this);
    spy(m_checkPagesButton, "QRadioBtn_checkPagesBtn");
    m_checkedLabel = new QLabel(this);
    m_totalLabel = new QLabel(this);
    m_selectRow->addWidget(m_checkPagesButton);
    m_selectRow->addWidget(m_checkedLabel);
    m_selectRow->addWidget(m_totalLabel);
    m_selectRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_mainLayout->addLayout(m_selectRow);
    // Kept in a member because applyAdjustedLayout takes this gap out again.
    m_modeSpacer = new QSpacerItem(20, dpiScaledInt(14), QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_mainLayout->addItem(m_modeSpacer);

    auto* modeRow = new QHBoxLayout;
    modeRow->setContentsMargins(0, 0, 0, 0);
    modeRow->setSpacing(0);
    m_inputPagesButton = new QRadioButton(tr("seledef delete pages"), this);
    spy(m_inputPagesButton, "QRadioBtn_inputPagesBtn");
    modeRow->addWidget(m_inputPagesButton);
    modeRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_mainLayout->addLayout(modeRow);
    m_mainLayout->addItem(
        new QSpacerItem(20, dpiScaledInt(6), QSizePolicy::Minimum, QSizePolicy::Fixed));

    m_rangeRow = new QHBoxLayout;
    m_rangeRow->setContentsMargins(dpiScaledInt(28), 0, 0, 0);
    m_rangeRow->setSpacing(0);
    m_rangeLabel = new QLabel(tr("Page Range:"), this);
    m_rangeEdit = new QLineEdit(this);
    spy(m_rangeEdit, "QTextEdit_inputPage");
    m_rangeEdit->setMaxLength(KDeletePagesRange::MaxLength);
    m_pageCountLabel = new QLabel(this);
    m_rangeRow->addWidget(m_rangeLabel);
    m_rangeRow->addWidget(m_rangeEdit);
    m_rangeRow->addWidget(m_pageCountLabel);
    m_rangeRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_mainLayout->addLayout(m_rangeRow);
    m_mainLayout->addItem(
        new QSpacerItem(20, dpiScaledInt(6), QSizePolicy::Minimum, QSizePolicy::Fixed));
}

// The error label starts hidden, and onInputPagesChanged shows or hides it as the text changes.
// The row is kept in a member so that applyAdjustedLayout can move the icon and the error label
// out of it.
void KxPdfDeletePagesDialog::buildHintRow()
{
    m_hintRow = new QHBoxLayout;
    m_hintRow->setContentsMargins(dpiScaledInt(83), 0, 0, 0);
    m_hintRow->setSpacing(dpiScaledInt(5));
    m_iconButton = new QPushButton(this);
    spy(m_iconButton, "QPushBtn_iconBtn");
    m_iconButton->setFixedSize(scaleSizeForDpi(QSize(16, 16)));
    m_iconButton->hide();
    m_errorLabel = new QLabel(tr("Please enter a valid page number"), this);
    // What folio run reports when the typed text is refused.
    m_errorLabel->setProperty("deleteRangeError", true);
    m_errorLabel->hide();
    m_emptyLabel = new QLabel(this);
    m_emptyLabel->hide();
    m_exampleLabel = new QLabel(tr("example:1,3,5-9"), this);
    m_tipButton = new QPushButton(this);
    spy(m_tipButton, "QPushBtn_tipBtn2");
    m_tipButton->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;}"));
    // eventFilter reads this text back from the button and shows it in the custom tooltip, so
    // changing it here is enough.
    m_tipButton->setToolTip(
        tr("input 1,3, means extract page 1 and 3\ninput 5-9,means extract page 5 to 9"));
    m_tipButton->setIcon(KApplication::loadIcon(
        QStringLiteral("pdf_replacepage_tip_normal; pdf_replacepage_tip_hover")));
    m_hintRow->addWidget(m_iconButton);
    m_hintRow->addWidget(m_errorLabel);
    m_hintRow->addWidget(m_emptyLabel);
    m_hintRow->addWidget(m_exampleLabel);
    m_hintRow->addWidget(m_tipButton);
    m_hintRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_mainLayout->addLayout(m_hintRow);
    m_mainLayout->addItem(
        new QSpacerItem(20, dpiScaledInt(28), QSizePolicy::Minimum, QSizePolicy::Fixed));
}

void KxPdfDeletePagesDialog::buildButtonRow()
{
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(dpiScaledInt(6));
    buttonRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_okButton = new QPushButton(tr("OK"), this);
    spy(m_okButton, "QPushBtn_btnOk");
    m_okButton->setFixedSize(scaleSizeForDpi(QSize(80, 30)));
    m_okButton->setAutoDefault(true);
    m_okButton->setDefault(true);
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    spy(m_cancelButton, "QPushBtn_btnCancel");
    m_cancelButton->setFixedSize(scaleSizeForDpi(QSize(80, 30)));
    buttonRow->addWidget(m_okButton);
    buttonRow->addWidget(m_cancelButton);
    m_mainLayout->addLayout(buttonRow);
}

// Rearranges the finished rows: the selection labels go below their radio button and the error
// gets a line above the hint. Both the constructor and fitHighDpi may call it, and m_adjusted lets
// only the first call through, because a second one would add the rows again.
void KxPdfDeletePagesDialog::applyAdjustedLayout()
{
    if (m_adjusted)
        return;
    m_adjusted = true;
    m_rangeRow->setSpacing(dpiScaledInt(10));
    const int labelWidth = m_rangeLabel->fontMetrics().horizontalAdvance(m_rangeLabel->text()) + 10;
    const int countWidth =
        m_pageCountLabel->fontMetrics().horizontalAdvance(m_pageCountLabel->text()) + 10;
    m_rangeLabel->setFixedWidth(labelWidth);
    m_pageCountLabel->setFixedWidth(countWidth);
    // The two labels and the edit share 300 pixels, and the edit keeps at least 40. With text
    // widths of 70 and 50 the labels become 80 and 60 wide and the edit gets 160; labels of 270
    // together would leave 30, so the edit gets 40.
    m_rangeEdit->setFixedWidth(std::max(40, 300 - labelWidth - countWidth));
    // removeItem only takes the spacer out of the layout and hands its ownership back, so it is
    // deleted here, and the pointer is cleared because it would dangle.
    m_mainLayout->removeItem(m_modeSpacer);
    delete m_modeSpacer;
    m_modeSpacer = nullptr;

    auto* labelsRow = new QHBoxLayout;
    labelsRow->setContentsMargins(dpiScaledInt(27), 0, 0, 0);
    // removeWidget leaves the labels as children of the dialog, so they can go straight into the
    // new row.
    m_selectRow->removeWidget(m_checkedLabel);
    m_selectRow->removeWidget(m_totalLabel);
    labelsRow->addWidget(m_checkedLabel);
    labelsRow->addWidget(m_totalLabel);
    labelsRow->addStretch();
    m_mainLayout->insertLayout(m_mainLayout->indexOf(m_selectRow) + 1, labelsRow);

    auto* errorRow = new QHBoxLayout;
    errorRow->setContentsMargins(dpiScaledInt(83), 0, 0, 0);
    errorRow->setSpacing(dpiScaledInt(6));
    m_hintRow->removeWidget(m_iconButton);
    m_hintRow->removeWidget(m_errorLabel);
    errorRow->addWidget(m_iconButton);
    errorRow->addWidget(m_errorLabel);
    errorRow->addStretch();
    // Inserting at the hint row's own index pushes that row down by one, so the error line ends up
    // directly above it. Both rows use the same left margin and therefore line up.
    m_mainLayout->insertLayout(m_mainLayout->indexOf(m_hintRow), errorRow);
}

// Called once, from the first showEvent. A display factor of 1.0 leaves the layout as built, while
// 1.25 goes on. The widths are measured again with the text the labels hold by then, and
// applyAdjustedLayout returns at once if the constructor has already run it.
void KxPdfDeletePagesDialog::fitHighDpi()
{
    if (displayFactor() < 1.2)
        return;
    const bool fit =
        KFeatureConfig::boolValue(QStringLiteral("PdfDeletePage"), QStringLiteral("fitHdpi"));
    if (fit) {
        const int labelWidth =
            m_rangeLabel->fontMetrics().horizontalAdvance(m_rangeLabel->text()) + 10;
        const int countWidth =
            m_pageCountLabel->fontMetrics().horizontalAdvance(m_pageCountLabel->text()) + 10;
        m_rangeLabel->setFixedWidth(labelWidth);
        m_pageCountLabel->setFixedWidth(countWidth);
        m_rangeEdit->setFixedWidth(std::max(40, 300 - labelWidth - countWidth));
    }
    // Setting the same sheet again makes Qt polish the widgets anew.
    setStyleSheet(styleSheet());
    m_tipButton->setIconSize(QSize(16, 16));
    if (fit)
        applyAdjustedLayout();
}

int KxPdfDeletePagesDialog::dialogId()
{
    return KDlgDeletePages;
}

// The user data must point to a KPdfPagesOperaParam, as the cast checks nothing at run time. Null
// user data resets the request, its copy and the host access together.
int KxPdfDeletePagesDialog::dialogUserdataChanged()
{
    m_request = static_cast<KPdfPagesOperaParam*>(userData());
    if (!m_request) {
        m_savedRequest = KPdfPagesOperaParam();
        m_host = KHostAccess();
        return 0;
    }
    // Copied before initSelectionMode, which may change isList in the live request. The copy is
    // what the labels describe and what a return to the selection mode restores.
    m_savedRequest = *m_request;
    // The command's application and document, for its whole run.
    m_host = KHostAccess::current();
    // Needs m_host, which is set just above, because it reads the page count from the view.
    initSelectionMode();
    return 0;
}

void KxPdfDeletePagesDialog::initSelectionMode()
{
    const bool hasSelection = m_request && !m_request->range.isEmpty();
    {
        // With signals on, setChecked would run the toggle handlers, and onInputPagesChecked would
        // send its usage information as if the user had clicked. The handlers' work is done by
        // hand below instead, including isList. The inner scope ends the blocking before the
        // labels are filled.
        const QSignalBlocker blockCheck(m_checkPagesButton);
        const QSignalBlocker blockInput(m_inputPagesButton);
        if (hasSelection) {
            m_checkPagesButton->setChecked(true);
            setSelectionLabelsEnabled(true);
            setRangeRowEnabled(false);
        } else {
            // With no selected pages there is nothing to go back to, so this choice is disabled
            // and range mode is the one left.
            m_checkPagesButton->setEnabled(false);
            m_inputPagesButton->setChecked(true);
            setSelectionLabelsEnabled(false);
            setRangeRowEnabled(true);
            if (m_request)
                m_request->range.isList = true;
        }
    }
    updatePageCounts();
    m_pageCountLabel->setText(tr("/%1pages").arg(viewPageCount()));
    m_pageCountLabel->adjustSize();
}

// Reads the saved copy, because the live request changes with the mode and would make the labels
// describe other pages. A missing request or an empty selection hides the total.
void KxPdfDeletePagesDialog::updatePageCounts()
{
    if (!m_request || m_savedRequest.range.isEmpty()) {
        m_checkedLabel->setText(tr("has no checked pages"));
        m_totalLabel->hide();
        return;
    }
    const QString pages = formatPageSelection(m_savedRequest.range);
    // Text wider than 240 pixels is cut in the middle, so the first and last pages stay readable.
    // The total is counted from the selection itself and is not affected by the cut.
    m_checkedLabel->setText(
        tr("has checked %1")
            .arg(m_checkedLabel->fontMetrics().elidedText(pages, Qt::ElideMiddle, 240)));
    m_totalLabel->setText(tr("total %1 pages").arg(pageSelectionCount(m_savedRequest.range)));
    m_totalLabel->show();
}

void KxPdfDeletePagesDialog::setRangeRowEnabled(bool enabled)
{
    m_rangeLabel->setEnabled(enabled);
    m_rangeEdit->setEnabled(enabled);
    m_pageCountLabel->setEnabled(enabled);
}

void KxPdfDeletePagesDialog::setSelectionLabelsEnabled(bool enabled)
{
    m_checkedLabel->setEnabled(enabled);
    m_totalLabel->setEnabled(enabled);
}

// Gives 0 without a view, and that 0 then goes into the page count label and the range check.
int KxPdfDeletePagesDialog::viewPageCount() const
{
    KComPtr<IKPdfView> view = pdfView(m_host);
    return view ? view->GetPageCount() : 0;
}

// Anything but a checked selection button counts as range mode, including the time before a
// request arrives, when neither button is checked.
bool KxPdfDeletePagesDialog::inRangeMode() const
{
    return !m_checkPagesButton->isChecked();
}

void KxPdfDeletePagesDialog::onSelectPagesChecked(bool checked)
{
    setSelectionLabelsEnabled(checked);
    setRangeRowEnabled(!checked);
    if (!m_request)
        return;
    m_request->range.isList = false;
    KComPtr<IKPdfView> view = pdfView(m_host);
    if (!view)
        return;
    // Checking brings back the command's whole original request. Unchecking narrows the request to
    // the current page: with current page 4, first and last become 4 and pages becomes {4}.
    // Without a view neither happens, and only isList has changed.
    if (checked) {
        *m_request = m_savedRequest;
    } else {
        m_currentPage = view->GetCurrentPage();
        m_request->range.first = m_currentPage;
        m_request->range.last = m_currentPage;
        m_request->range.pages = {m_currentPage};
    }
}

void KxPdfDeletePagesDialog::onInputPagesChecked(bool checked)
{
    KTriggerRoutinesInfoSender::sendRoutinesInfo(QStringLiteral("DeletepageSet|customdeletepage"));
    setSelectionLabelsEnabled(!checked);
    setRangeRowEnabled(checked);
    // Cleared in both directions. If the field held a refused text, the change reaches
    // onInputPagesChanged with an empty string, which removes the error and enables OK again;
    // otherwise OK would stay disabled after a switch to the selection.
    m_rangeEdit->clear();
    if (m_request)
        m_request->range.isList = true;
}

void KxPdfDeletePagesDialog::onInputPagesChanged(const QString& text)
{
    const KDeletePagesRange::Verdict verdict =
        KDeletePagesRange::validate(text, viewPageCount(), &m_typedPages);
    // An empty field is not marked as an error while the user is typing. onConfirm answers it with
    // a message instead.
    const bool valid = verdict == KDeletePagesRange::Verdict::Valid ||
                       verdict == KDeletePagesRange::Verdict::Empty;
    if (valid) {
        m_emptyLabel->hide();
        m_errorLabel->hide();
        m_iconButton->hide();
        const QString border =
            themeColorRgba(QStringLiteral("KxPdfDialogCommon"), QStringLiteral("lineEdit-border"),
                           QColor(54, 66, 90, 77));
        // arg() fills the lowest number still open, not the next one in the text. The third value,
        // the scaled 12, therefore goes to %3, the font size, and the colour goes to %4 although
        // %4 stands earlier. Changing the order of the calls would mix them up.
        m_rangeEdit->setStyleSheet(
            QStringLiteral("QLineEdit {border-radius:%1px;border:%2px solid %4;font: %3px;}")
                .arg(dpiScaledInt(2))
                .arg(dpiScaledInt(1))
                .arg(dpiScaledInt(12))
                .arg(border));
        // While onConfirm is still at work, for example with a message open, a valid text must not
        // enable OK.
        m_okButton->setEnabled(!m_confirmBusy);
    } else {
        m_errorLabel->show();
        m_emptyLabel->show();
        m_okButton->setEnabled(false);
        m_rangeEdit->setStyleSheet(
            QStringLiteral("QLineEdit {background:rgba(251,67,56,10%);border-radius:%1px;"
                           "border:%2px solid rgb(251,67,56);}")
                .arg(dpiScaledInt(2))
                .arg(dpiScaledInt(1)));
    }
}

// Posts two events whose order depends on the caller: Cancel sends the operation first, OK and
// Close send it second. The operation is 0 for OK, 1 for Cancel and 2 for Close; the click value
// is 1 in range mode and 0 for the selection.
void KxPdfDeletePagesDialog::postSettingsEvents(const QString& winOperate, bool operateFirst)
{
    const auto operate = [&] {
        postUsageEventWithUserType(QStringLiteral("pdf_addevalue_deletepage_winoperate"),
                                   {{QStringLiteral("win_operate"), winOperate}});
    };
    if (operateFirst)
        operate();
    postUsageEventWithUserType(
        QStringLiteral("pdf_addevalue_deletepage_settings"),
        {{QStringLiteral("click"), inRangeMode() ? QStringLiteral("1") : QStringLiteral("0")}});
    if (!operateFirst)
        operate();
}

void KxPdfDeletePagesDialog::showMessage(const QString& tips, std::int32_t* result, bool withCancel)
{
    KROStringsMapImpl params;
    params.setValue(QStringLiteral("Tips"), tips);
    if (withCancel)
        params.setValue(QStringLiteral("ShowCancel"), QStringLiteral("true"));
    // If the host cannot show the message, a caller that asked for an answer gets 0.
    if (!m_host.showShellDialog(KDlgHostMessage, &params, result) && result)
        *result = 0;
}

void KxPdfDeletePagesDialog::onConfirm()
{
    // A second confirm is dropped while the first is still working or a deletion runs. Besides the
    // button, the F key leads here too.
    if (m_confirmBusy || isDeleting())
        return;
    m_confirmBusy = true;
    // Cleared on every way out, so OK follows the text again afterwards.
    struct BusyGuard
    {
        bool& busy;
        ~BusyGuard() { busy = false; }
    } busyGuard{m_confirmBusy};

    postSettingsEvents(QStringLiteral("0"), false);
    // Posted before the checks below, so an attempt that is then refused is counted as well. In
    // range mode the number comes from the last text change, not from a new check.
    const int tryCount = inRangeMode() ? m_typedPages.size()
                                       : (m_request ? pageSelectionCount(m_request->range) : 0);
    postUsageEventWithUserType(QStringLiteral("pdf_addevalue_deletepage_trydelete"),
                               {{QStringLiteral("num"), number(tryCount)}});

    IKDocument* document = m_host.document();
    // A busy document ends the confirm without a message.
    if (!m_request || (document && document->GetState() == KDocStateBusy))
        return;
    if (inRangeMode() && m_rangeEdit->text().isEmpty()) {
        showMessage(tr("Please enter a valid page number"));
        return;
    }
    KComPtr<IKPdfView> view = pdfView(m_host);
    if (!view || !m_host.mainWindow()) {
        postDiagnostic(kModule, QStringLiteral("onConfirm"),
                       QStringLiteral("view or activemainwinodow is null"));
        return;
    }
    // An active tool and an active overlay are ended before the deletion starts. A failed query, a
    // null result or an inactive object is simply passed over.
    KComPtr<IKViewTool> tool;
    if (kSucceeded(view->GetViewTool(tool.put())) && tool && tool->IsActive())
        tool->Reset(0, true);
    KComPtr<IKViewOverlay> overlay;
    if (kSucceeded(view->GetViewOverlay(overlay.put())) && overlay && overlay->IsActive())
        overlay->Close();

    // Read again now, since the decision to keep at least one page must rest on the current count.
    const int pageCount = view->GetPageCount();
    const QString allPages = tr("can not delete all pages.Must keep at least one page.");
    if (!inRangeMode()) {
        // The comparison is strict: in a document of 10 pages, 9 selected pages are deleted and 10
        // are refused.
        if (pageSelectionCount(m_request->range) < pageCount)
            startDeletion();
        else
            showMessage(allPages);
        return;
    }
    // OK is disabled for a refused text; a confirm reaching here anyway deletes nothing.
    if (KDeletePagesRange::validate(m_rangeEdit->text(), pageCount, &m_typedPages) !=
        KDeletePagesRange::Verdict::Valid) {
        m_okButton->setEnabled(false);
        return;
    }
    m_request->range.isList = true;
    m_request->range.pages.clear();
    // The typed numbers count from 1 and the request's pages from 0, so 1,3 becomes 0 and 2.
    for (int page : qAsConst(m_typedPages))
        m_request->range.pages.push_back(page - 1);
    // A list as long as the document would leave no page: 1-3 in a document of three pages is
    // refused.
    if (int(m_request->range.pages.size()) != pageCount) {
        m_okButton->setEnabled(true);
        startDeletion();
        // The request holds its own list by now, and the next confirm fills this one again from
        // the text.
        m_typedPages.clear();
    } else {
        showMessage(allPages);
        m_errorLabel->setText(tr("Please enter a valid page number"));
        m_errorLabel->setStyleSheet(QStringLiteral("color:rgb(255,0,0)"));
        m_exampleLabel->setText(tr("example:1,3,5-9"));
        // OK stays disabled until the text changes to something onInputPagesChanged accepts.
        m_okButton->setEnabled(false);
    }
}

// The document is prepared and its preparer invoked before the task starts, as the task works on
// that same document. Without a document nothing begins and the dialog stays open.
void KxPdfDeletePagesDialog::startDeletion()
{
    IKDocument* document = m_host.document();
    if (!document) {
        postDiagnostic(kModule, QStringLiteral("doDeletePages"), QStringLiteral("doc is  null"));
        return;
    }
    document->PreparePageOperation();
    KComPtr<IKDocAction> preparer;
    if (kSucceeded(document->GetPageOperationPreparer(preparer.put())) && preparer)
        preparer->Invoke();

    // An existing progress dialog is used again. If none can be created, the deletion still goes
    // on.
    if (!m_progress.hasDialog() && m_progress.create(m_host, &m_cancelHandler)) {
        m_progress.setTexts(tr("Is Deleting"), tr("Is Deleting"));
        m_progress.setRange(0, 100);
    }
    m_progress.setPrepareFlag(1);
    m_task->setDocument(m_host);
    if (!m_task->start(*m_request)) {
        // Nothing was posted (no pool to take it): no end signal will come.
        m_progress.begin();
        // This works only because begin() came first: onDeleteDone returns at once unless
        // isDeleting() is true. Here it posts the failure event, shows the message and closes the
        // dialog with 0.
        onDeleteDone(false);
        return;
    }
    // Calling this after start() loses no signal: the task's signals are queued for this thread
    // and cannot be handled before control returns to the event loop.
    m_progress.begin();
    m_progress.showAfter(KProgressSession::DelayedShowMs, [this] { beforeProgressShows(); });
}

void KxPdfDeletePagesDialog::beforeProgressShows()
{
    // The progress dialog stands in for this one; the command's reference may be all that is
    // left, so this dialog keeps itself until the deletion ends.
    m_self = KComPtr<IShellDialog>(static_cast<IShellDialog*>(this));
    hide();
}

void KxPdfDeletePagesDialog::onProgressUpdate(int percent)
{
    m_progress.setValue(percent);
    // The final percent sign is plain text, so 37 gives "IsDeleting 37%". The values run from 0 to
    // 100, the range set in startDeletion.
    m_progress.setMessage(tr("IsDeleting %1%").arg(percent));
}

// Once this has run, isDeleting() is false, and the checks at the top of the end handlers drop any
// further end signal.
void KxPdfDeletePagesDialog::endDeletion()
{
    m_progress.end();
    m_progress.close();
}

void KxPdfDeletePagesDialog::onDeleteDone(bool ok)
{
    if (!isDeleting())
        return;
    const int count = m_request ? pageSelectionCount(m_request->range) : 0;
    postUsageEventWithUserType(ok ? QStringLiteral("pdf_addevalue_deletepage_success")
                                  : QStringLiteral("pdf_addevalue_deletepage_fail"),
                               {{QStringLiteral("num"), number(count)}});
    // The progress dialog is closed before the failure message opens, so the two do not stand on
    // screen together.
    endDeletion();
    if (!ok)
        showMessage(tr("The pages could not be deleted."));
    // Stores the value that ShowModal later reads through result().
    done(ok ? 1 : 0);
    if (ok) {
        // The host access is still valid here: ShowModal is waiting further down the same stack
        // and drops it only after this slot has returned.
        if (KComPtr<IKPdfView> view = pdfView(m_host))
            view->Refresh(2);
    }
    // Has to stay the last statement, because giving up this reference can destroy the dialog.
    m_self.reset();
}

void KxPdfDeletePagesDialog::onDeleteCancles()
{
    if (!isDeleting())
        return;
    endDeletion();
    reject();
    m_self.reset();
}

// Returns 0 when nothing is running or the user agreed to stop, and 1 when the deletion goes on.
// The task is paused first, so it does not carry on deleting while the question is open; each
// answer then leads to either cancelTask or resume.
std::int32_t KxPdfDeletePagesDialog::askCancel()
{
    if (!isDeleting())
        return 0;
    m_task->pause();
    std::int32_t result = 0;
    showMessage(
        tr("Are you sure to terminate the delete operation? \nDeleted pages can not be recovered"),
        &result, true);
    if (result == KDlgResultYes) {
        KTriggerRoutinesInfoSender::sendRoutinesInfo(
            QStringLiteral("Page|Removing|DeleteWin|Comfirm"));
        // Only tells the task to stop. Both dialogs close later, when the task's end signal
        // arrives.
        m_task->cancelTask();
        return 0;
    }
    m_task->resume();
    return 1;
}

HRESULT KxPdfDeletePagesDialog::ShowModal(std::int32_t* result)
{
    // Holds a reference for the whole call, since members are still used after the dialog has
    // closed.
    KComPtr<IShellDialog> keep(static_cast<IShellDialog*>(this));
    // The base gets no result pointer because its loop may end by hide(), long before the deletion
    // has a result. The value is read below, after the wait.
    const HRESULT status = KxPdfMetroStyleDialog::ShowModal(nullptr);
    // Hiding for the progress dialog ends the dialog's own loop; the deletion goes on.
    m_progress.waitForEnd();
    // Makes sure no worker still uses the host access or the request before both are let go in the
    // next lines.
    m_task->cancelAndWait();
    m_task->releaseHost();
    m_host = KHostAccess();
    m_request = nullptr;
    if (result)
        *result = this->result();
    return status;
}

void KxPdfDeletePagesDialog::onCancle()
{
    postSettingsEvents(QStringLiteral("1"), true);
    reject();
}

void KxPdfDeletePagesDialog::onClose()
{
    postSettingsEvents(QStringLiteral("2"), false);
    reject();
}

// A click on the tip button shows the same tooltip as hovering over it. Returning true also keeps
// Qt's own tooltip from appearing, while an empty text lets the event pass on.
bool KxPdfDeletePagesDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tipButton &&
        (event->type() == QEvent::ToolTip || event->type() == QEvent::MouseButtonRelease)) {
        if (m_tipButton->toolTip().isEmpty()) {
            event->ignore();
            return false;
        }
        showToolTip(QCursor::pos(), QString(), m_tipButton->toolTip(), QString(), QString(), 0,
                    QString(), m_tipButton, QRect(), false, QColor(0, 0, 0), QColor(0, 0, 0), 0,
                    QColor(255, 255, 255));
        event->accept();
        return true;
    }
    return KxPdfMetroStyleDialog::eventFilter(watched, event);
}

// Sees only keys that the focused widget did not take, so a C typed into the range field does not
// cancel. Escape goes through onClose to post its usage events, which the plain QDialog handling
// would not do. The base is not called, so other keys end here.
void KxPdfDeletePagesDialog::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_C:
        onCancle();
        break;
    case Qt::Key_F:
        // F obeys the same state as the button, so a refused text cannot be confirmed from the
        // keyboard.
        if (m_okButton->isEnabled())
            onConfirm();
        break;
    case Qt::Key_Escape:
        onClose();
        break;
    default:
        break;
    }
}

void KxPdfDeletePagesDialog::closeEvent(QCloseEvent* event)
{
    // A spontaneous close comes from the window system, such as the window menu. It is turned into
    // onClose, so that the events are posted and the dialog is rejected; closes made by the
    // program, and any during a deletion, go to the base.
    if (event->spontaneous() && !isDeleting()) {
        event->ignore();
        onClose();
        return;
    }
    KxPdfMetroStyleDialog::closeEvent(event);
}

// The high-DPI fitting is done at the first show only, while the skin is applied at every show.
void KxPdfDeletePagesDialog::showEvent(QShowEvent* event)
{
    if (!m_shownOnce) {
        m_shownOnce = true;
        fitHighDpi();
    }
    onSkinChanged();
    KxPdfMetroStyleDialog::showEvent(event);
}

void KxPdfDeletePagesDialog::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(0, 0, 0, 25));
    const qreal radius = dpiScaledInt(4);
    painter.setPen(QColor(0, 0, 0, 51));
    painter.setBrush(palette().window());
    // A one-pixel line is centred on its path, so half a pixel of inset keeps it whole inside the
    // widget: at a width of 415 the sides run at 0.5 and 414.5 and fill the first and last pixel
    // columns.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    // Ended before the base paints, because only one painter may be active on a widget at a time.
    painter.end();
    KxPdfMetroStyleDialog::paintEvent(event);
}

void KxPdfDeletePagesDialog::onSkinChanged()
{
    const QString theme = QStringLiteral("KxPdfDialog");
    const QString background =
        themeColorRgba(theme, QStringLiteral("background"), QColor(255, 255, 255));
    const QString border = themeColorRgba(theme, QStringLiteral("border"), QColor(54, 66, 90, 67));
    const QString labelText =
        themeColorRgba(theme, QStringLiteral("label-text"), QColor(51, 51, 51));
    const QString titleText =
        themeColorRgba(theme, QStringLiteral("title-text"), QColor(25, 25, 25));
    const QString disabledText =
        themeColorRgba(theme, QStringLiteral("text-disable"), QColor(0x99, 0x99, 0x99));

    // The :!enabled rule greys the labels that setRangeRowEnabled and setSelectionLabelsEnabled
    // switch off.
    QString sheet =
        QStringLiteral("QDialog{background-color:%1;border:1px solid %2;font-size:12px;color:%3;}")
            .arg(background, border, labelText) +
        QStringLiteral("QLabel{color:%1;font-size:12px;font-family:Microsoft YaHei;}"
                       "QLabel:!enabled{color:%2;}QLabel#m_label2, QLabel#m_label5{color:%2;}")
            .arg(labelText, disabledText);
    // Only the sheet written here is scaled. The shared control styles are added afterwards and
    // pass through unchanged.
    sheet = scaleStyleSheetForDpi(sheet);
    sheet += comboBoxStyle(true) + lineEditStyle(true, 24, 6, 0) + radioButtonStyle(true) +
             spinBoxStyle(true) + contextMenuStyle();
    setStyleSheet(styleSheet() + sheet);
    // A sheet on the label itself outranks the dialog's QLabel rule, so the title gets 22 pixels
    // where other labels have 12, both before scaling.
    m_titleLabel->setStyleSheet(
        scaleStyleSheetForDpi(QStringLiteral("QLabel{font-size:22px;color:%1;}").arg(titleText)));
    m_closeButton->setStyleSheet(closeButtonStyle());
    m_okButton->setStyleSheet(okButtonStyle(true));
    m_cancelButton->setStyleSheet(cancelButtonStyle(true));
}
