// SPDX-License-Identifier: MIT
#include "kxpdfinsertpagesdialog.h"

#include "kinsertpagesrules.h"
#include "kpdfinsertpagestask.h"

#include "core/kpageoperationcheck.h"
#include "core/kpageselection.h"
#include "ui/krostringsmapimpl.h"
#include "ui/kwidgetstyles.h"
#include "ui/kdpiscaling.h"
#include "ui/kxmessagedialog.h"
#include "ui/kxpdftooltipwidget.h"
#include "usage/kinfocollectsender.h"
#include "usage/kusageevent.h"

#include "ikapplication.h"
#include "ikdocument.h"
#include "ikpdfview.h"
#include "ishelldialog.h"
#include "kapplication.h"
#include "kcachedtr.h"
#include "kdcinfoc.h"
#include "kfeatureconfig.h"
#include "kpluginconfig.h"
#include "ksremonitorrecord.h"
#include "ktriggerroutinesinfosender.h"
#include "kvelkstyle.h"
#include "kxshelldialogfactory.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTemporaryFile>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include <dlfcn.h>

// The style sheet's size hint leaves the text a few pixels short of the field beside the arrow
// at larger scales: make room for the widest item as the field measures it.
static void fitComboToItems(QComboBox* combo)
{
    // The style sheet's font and paddings must be in force before anything is measured.
    combo->ensurePolished();
    QStyleOptionComboBox option;
    option.initFrom(combo);
    const int field =
        combo->style()
            ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo)
            .width();
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i)
        widest = std::max(widest, combo->fontMetrics().horizontalAdvance(combo->itemText(i)));
    // The width outside the text field (frame and arrow) is added to the widest text. With a combo
    // of 243, a field of 210 and a text of 230, 263 is needed. The minimum is only raised, so
    // repeated calls never narrow the combo.
    const int needed = widest + combo->width() - field;
    if (needed > combo->minimumWidth())
        combo->setMinimumWidth(needed);
}

namespace {

const QString kInfoDm = QStringLiteral("/2019/velk/pdf/info");
const QString kInfoAction = QStringLiteral("click");
// Ids of the buttons in m_destination. They are also sent as numbers in the page range record, so
// renumbering them changes what is reported.
constexpr int kDestinationFirst = 0;
constexpr int kDestinationLast = 1;
constexpr int kDestinationPages = 2;
// These equal the order in which buildWidgets adds the entries of m_cbDesPosition; change both
// together.
constexpr int kPositionAfter = 0;
constexpr int kPositionBefore = 1;
// Likewise the order of the entries in m_cbInsertDirection.
constexpr int kDirectionPortrait = 0;
constexpr int kDirectionLandscape = 1;
constexpr int kValidateDelayMs = 150;
// The item data role whose size hint keeps an entry out of the open list.
constexpr int kSizeHintRole = Qt::SizeHintRole;

// Registered while the module is loaded, as the host expects of its plug-ins.
struct DialogRegistration
{
    DialogRegistration()
    {
        KxShellDialogFactory::registerDialog(KDlgInsertPages,
                                             &KxPdfInsertPagesDialog::createShellDialog);
    }
    ~DialogRegistration()
    {
        KxShellDialogFactory::unregisterDialog(KDlgInsertPages,
                                               &KxPdfInsertPagesDialog::createShellDialog);
    }
};
const DialogRegistration g_registration;

int scaled(int v)
{
    return KVelkStyle::dpiScaled(v);
}

QLabel* rowLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setMinimumSize(scaled(60), scaled(21));
    return label;
}

void setSpy(QObject* object, const char* name)
{
    object->setProperty("qtspyName", QString::fromLatin1(name));
    object->setObjectName(QString::fromLatin1(name));
}

bool usesImportTexts(std::int32_t kind)
{
    // Asked once and kept for the life of the process, so a later change of the feature setting
    // has no effect on the texts.
    static const bool supported =
        KFeatureConfig::support(QStringLiteral("PDFImportFileToInsertPage"));
    return supported && kind == KPdfOperaPagesFromFile;
}

} // namespace

IShellDialogInit* KxPdfInsertPagesDialog::createShellDialog(QWidget* parent)
{
    return new KxPdfInsertPagesDialog(parent);
}

// The task and the timer are children of the dialog. The order in the body matters: widgets first,
// then the connections that need their pointers, then the style, and last the widths that are
// measured in the styled font.
KxPdfInsertPagesDialog::KxPdfInsertPagesDialog(QWidget* parent)
    : KxPdfMetroStyleDialog(parent, true, 4), m_host(KHostAccess::current()),
      m_task(new KPdfInsertPagesTask(this)), m_validateTimer(new QTimer(this))
{
    buildWidgets();
    if (KAppSkin* skin = KApplication::skin())
        skin->regIconColorGroupObject(this, QStringLiteral("KxPdfTreeWidget"));

    connect(m_task, &KPdfInsertPagesTask::onInsertPageDone, this,
            &KxPdfInsertPagesDialog::onInsertDone);
    connect(m_task, &KPdfInsertPagesTask::progressUpdate, this,
            &KxPdfInsertPagesDialog::onProgressUpdate);
    connect(m_task, &KPdfInsertPagesTask::newClipBoardFileFinish, this,
            &KxPdfInsertPagesDialog::onNewClipBoardFileFinish);
    // A cancelled run ends the insertion too: nothing may wait for an end that never comes.
    connect(m_task, &KPdfInsertPagesTask::onCancled, this,
            &KxPdfInsertPagesDialog::onInsertCancelled);
    // idClicked reports user clicks only; a button checked by code does not pass through this
    // slot.
    connect(m_destination, &QButtonGroup::idClicked, this,
            &KxPdfInsertPagesDialog::onDesPageRangeChanged);
    connect(m_btnOk, &QPushButton::clicked, this, &KxPdfInsertPagesDialog::onConfirm);
    connect(m_btnCancel, &QPushButton::clicked, this, [this] { cancelFrom(CancelButton); });
    connect(m_close, &QPushButton::clicked, this, [this] { cancelFrom(CloseButton); });
    connect(m_edtPageWidth, &QLineEdit::editingFinished, this,
            &KxPdfInsertPagesDialog::onEdtPageSizeChanged);
    connect(m_edtPageHeight, &QLineEdit::editingFinished, this,
            &KxPdfInsertPagesDialog::onEdtPageSizeChanged);
    // activated fires only for a choice by the user. The setCurrentIndex calls in the prepare
    // functions and in onEdtPageSizeChanged therefore do not overwrite the size edits.
    connect(m_cbPageSize, QOverload<int>::of(&QComboBox::activated), this,
            &KxPdfInsertPagesDialog::onCbPageSizeChanged);
    // Unlike the size combo, this signal also fires when code sets the index, which is why
    // setDirectionFromEdits blocks it.
    connect(m_cbInsertDirection, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &KxPdfInsertPagesDialog::onCbInsertDirection);
    m_validateTimer->setSingleShot(true);
    connect(m_validateTimer, &QTimer::timeout, this,
            &KxPdfInsertPagesDialog::onValidateSrcDesPageRange);

    applyStyle();
    // A translated text longer than the English one widens the button rather than being cut
    // (measured in the style sheet's font).
    m_btnDesSpecPages->ensurePolished();
    m_btnDesSpecPages->setFixedWidth(qMax(scaled(59), m_btnDesSpecPages->sizeHint().width()));
    for (QObject* watched : std::initializer_list<QObject*>{
             m_edtDesPageNum, m_helpIcon, m_edtPageHeight, m_edtPageWidth, m_sbInsertCount})
        watched->installEventFilter(this);

    // Optional layout that fits the row labels and the "Pages:" button to their texts. It replaces
    // the widths set before and relies on applyStyle having set the fonts.
    if (KFeatureConfig::boolValue(QStringLiteral("PdfInsertPagesDlg"),
                                  QStringLiteral("adjustLayout"))) {
        for (QLabel* label : findChildren<QLabel*>(QStringLiteral("insertRowLabel"))) {
            label->setMaximumWidth(scaled(200));
            label->setFixedWidth(label->fontMetrics().horizontalAdvance(label->text()) + scaled(5));
        }
        m_btnDesSpecPages->setFixedWidth(
            m_btnDesSpecPages->fontMetrics().boundingRect(m_btnDesSpecPages->text()).width() +
            scaled(30));
    }
    setObjectName(QStringLiteral("KxPdfInsertPagesDialog"));
    setProperty("qtspyName", QStringLiteral("KxPdfInsertPagesDialog"));
}

KxPdfInsertPagesDialog::~KxPdfInsertPagesDialog()
{
    // The task goes first: its run must not signal into a half-destroyed dialog.
    delete m_task;
    m_task = nullptr;
    removeOwnClipboardFile(m_clipboardFile);
    // Files from createClipboardFile have automatic removal switched off, so the ones still listed
    // have to be deleted here.
    for (const QString& path : qAsConst(m_ownFiles))
        QFile::remove(path);
}

// Only builds the widgets with neutral contents. The request, the document's page size and the
// page total are filled in later by dialogUserdataChanged.
void KxPdfInsertPagesDialog::buildWidgets()
{
    setFixedSize(scaled(531), scaled(623));
    setFocusPolicy(Qt::ClickFocus);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(scaled(40), scaled(35), scaled(40), scaled(30));

    auto* titleRow = new QHBoxLayout;
    m_title = new QLabel(tr("Insert Pages"), this);
    m_title->setFixedHeight(scaled(32));
    m_title->setMinimumWidth(scaled(80));
    setSpy(m_title, "lbTitle");
    m_close = new QPushButton(this);
    m_close->setFixedSize(scaled(16), scaled(16));
    m_close->setFocusPolicy(Qt::NoFocus);
    setSpy(m_close, "QPushBtn_close");
    titleRow->addWidget(m_title);
    titleRow->addStretch();
    titleRow->addWidget(m_close, 0, Qt::AlignTop);
    main->addLayout(titleRow);

    // The whole blank page section sits in one panel of fixed height, so that prepareFileMode can
    // hide it and shorten the dialog by exactly that height.
    m_blankPanel = new QWidget(this);
    m_blankPanel->setFixedHeight(scaled(253));
    setSpy(m_blankPanel, "blankPagePanel");
    auto* blank = new QVBoxLayout(m_blankPanel);
    blank->setContentsMargins(0, 0, 0, 0);
    auto* heading = new QLabel(tr("Default blank page"), m_blankPanel);
    heading->setObjectName(QStringLiteral("m_label2"));
    heading->setFixedHeight(scaled(18));
    blank->addWidget(heading);

    // The label takes the field's parent, so it is hidden and disabled along with the panel. Its
    // object name is how the constructor finds the row labels. The layout passed in must be a box
    // layout, because the cast is not checked.
    const auto addRow = [&](QLayout* into, const QString& label, QWidget* field,
                            QWidget* unit = nullptr) {
        auto* row = new QHBoxLayout;
        QLabel* l = rowLabel(label, field->parentWidget());
        l->setObjectName(QStringLiteral("insertRowLabel"));
        row->addWidget(l);
        row->addWidget(field);
        if (unit)
            row->addWidget(unit);
        row->addStretch();
        static_cast<QBoxLayout*>(into)->addLayout(row);
    };

    m_cbPageSize = new QComboBox(m_blankPanel);
    m_cbPageSize->setMinimumSize(scaled(243), scaled(28));
    setSpy(m_cbPageSize, "cbPageSize");
    // The order fixes the combo indices: the default at 0, the presets at 1 to 12, the custom
    // entry at 13. presetSize, kDefaultSizeIndex and kCustomSizeIndex depend on it.
    m_cbPageSize->addItem(tr("Default document size (100x100mm)"));
    for (const KInsertPagePreset& preset : insertPagePresets())
        m_cbPageSize->addItem(tr(preset.text));
    m_cbPageSize->addItem(tr("The custom(mm)"));
    addRow(blank, tr("Page Size:"), m_cbPageSize);

    const auto sizeEdit = [&](const char* spy) {
        auto* edit = new QLineEdit(m_blankPanel);
        edit->setFixedSize(scaled(179), scaled(28));
        // The validator keeps out signs and letters but lets 0 and oversized numbers through;
        // those are handled by the clamping functions.
        edit->setValidator(new QIntValidator(0, std::numeric_limits<int>::max(), edit));
        setSpy(edit, spy);
        return edit;
    };
    const auto unitLabel = [&] {
        auto* unit = new QLabel(tr("mm"), m_blankPanel);
        unit->setFixedSize(scaled(48), scaled(18));
        return unit;
    };
    m_edtPageWidth = sizeEdit("edtPageWidth");
    addRow(blank, tr("Page Width:"), m_edtPageWidth, unitLabel());
    m_edtPageHeight = sizeEdit("edtPageHeight");
    addRow(blank, tr("Page Height:"), m_edtPageHeight, unitLabel());

    m_cbInsertDirection = new QComboBox(m_blankPanel);
    m_cbInsertDirection->setMinimumSize(scaled(179), scaled(28));
    // Portrait first, landscape second, as the direction constants number them.
    m_cbInsertDirection->addItems({tr("The longitudinal"), tr("The transverse")});
    setSpy(m_cbInsertDirection, "cbInsertDirection");
    addRow(blank, tr("Page Direction:"), m_cbInsertDirection);

    m_sbInsertCount = new QSpinBox(m_blankPanel);
    m_sbInsertCount->setRange(kMinInsertCount, kMaxInsertCount);
    m_sbInsertCount->setValue(1);
    m_sbInsertCount->setMinimumSize(scaled(179), scaled(28));
    setSpy(m_sbInsertCount, "sbInsertCount");
    if (QLineEdit* inner = m_sbInsertCount->findChild<QLineEdit*>())
        inner->setProperty("qtspyName", QStringLiteral("QLineEdit_InsertCount"));
    addRow(blank, tr("Insert Count:"), m_sbInsertCount);
    main->addWidget(m_blankPanel);

    auto* insertTo = new QLabel(tr("Insert To"), this);
    insertTo->setObjectName(QStringLiteral("m_label5"));
    insertTo->setFixedHeight(scaled(18));
    main->addWidget(insertTo);

    m_destination = new QButtonGroup(this);
    m_btnDesFirstPage = new QRadioButton(tr("The first page"), this);
    m_btnDesFirstPage->setObjectName(QStringLiteral("m_btnDesFirstPage"));
    m_btnDesFirstPage->setProperty("qtspyName", QStringLiteral("btnDesFirstPage"));
    m_btnDesFirstPage->setFixedHeight(scaled(18));
    m_btnDesLastPage = new QRadioButton(tr("The last page"), this);
    setSpy(m_btnDesLastPage, "btnDesLastPage");
    m_btnDesLastPage->setFixedHeight(scaled(18));
    m_btnDesSpecPages = new QRadioButton(tr("Pages:"), this);
    setSpy(m_btnDesSpecPages, "btnDesSpecPages");
    m_btnDesSpecPages->setFixedWidth(scaled(59));
    // The page list is the initial destination, which matches the edit beside it being enabled
    // from the start.
    m_btnDesSpecPages->setChecked(true);
    m_destination->addButton(m_btnDesFirstPage, kDestinationFirst);
    m_destination->addButton(m_btnDesLastPage, kDestinationLast);
    m_destination->addButton(m_btnDesSpecPages, kDestinationPages);
    main->addWidget(m_btnDesFirstPage);
    main->addWidget(m_btnDesLastPage);

    auto* pagesRow = new QHBoxLayout;
    m_edtDesPageNum = new QLineEdit(this);
    m_edtDesPageNum->setFixedSize(scaled(237), scaled(28));
    setSpy(m_edtDesPageNum, "edtDesPageNum");
    m_totalLabel = new QLabel(tr("(%1 pages in total)").arg(0), this);
    m_totalLabel->setFixedHeight(scaled(28));
    m_totalLabel->setStyleSheet(QStringLiteral("color: #666666;"));
    setSpy(m_totalLabel, "lbTotalPages");
    pagesRow->addWidget(m_btnDesSpecPages);
    pagesRow->addWidget(m_edtDesPageNum);
    pagesRow->addWidget(m_totalLabel);
    pagesRow->addStretch();
    main->addLayout(pagesRow);

    // The fixed height reserves room for the error line, so the rows below do not move when
    // validateDestination shows or hides it.
    auto* hints = new QWidget(this);
    hints->setFixedHeight(scaled(44));
    auto* hintLayout = new QVBoxLayout(hints);
    hintLayout->setContentsMargins(scaled(59), 0, 0, 0);
    m_invalidLabel = new QLabel(tr("Invalid page numbers"), hints);
    m_invalidLabel->setStyleSheet(QStringLiteral("color:#EB5E5E"));
    m_invalidLabel->setFixedHeight(scaled(16));
    m_invalidLabel->hide();
    setSpy(m_invalidLabel, "lbInvalidPageNum");
    auto* sampleRow = new QHBoxLayout;
    auto* sample = new QLabel(tr("Sample: 1,8,1-10"), hints);
    sample->setObjectName(QStringLiteral("lbInvalidDesumTip"));
    sample->setStyleSheet(QStringLiteral("color: #999999;"));
    sample->setFixedHeight(scaled(16));
    m_helpIcon = new QLabel(hints);
    m_helpIcon->setFixedSize(scaled(16), scaled(16));
    m_helpIcon->setPixmap(
        KApplication::loadIcon(QStringLiteral("p_watermark_help")).pixmap(scaled(16)));
    m_helpIcon->setToolTip(tr("Input 1,8 to insert before/after page 1 and 8\nInput 1-10 to insert "
                              "before/after page 1 to page 10"));
    setSpy(m_helpIcon, "lbHelpIcon");
    sampleRow->addWidget(sample);
    sampleRow->addWidget(m_helpIcon);
    sampleRow->addStretch();
    hintLayout->addWidget(m_invalidLabel);
    hintLayout->addLayout(sampleRow);
    main->addWidget(hints);

    auto* positionRow = new QHBoxLayout;
    auto* positionLabel = new QLabel(tr("Position:"), this);
    positionLabel->setObjectName(QStringLiteral("m_label4"));
    positionLabel->setMinimumSize(scaled(59), scaled(28));
    m_cbDesPosition = new QComboBox(this);
    m_cbDesPosition->setFixedSize(scaled(237), scaled(28));
    // "After" must stay at index 0 and "Before" at index 1, as the position constants say.
    m_cbDesPosition->addItems({tr("After"), tr("Before")});
    setSpy(m_cbDesPosition, "cbDesPosition");
    positionRow->addWidget(positionLabel);
    positionRow->addWidget(m_cbDesPosition);
    positionRow->addStretch();
    main->addLayout(positionRow);
    main->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_btnOk = new QPushButton(tr("OK"), this);
    m_btnOk->setAutoDefault(true);
    m_btnOk->setFixedSize(scaled(80), scaled(30));
    setSpy(m_btnOk, "btnOk");
    m_btnCancel = new QPushButton(tr("Cancel"), this);
    m_btnCancel->setFixedSize(scaled(80), scaled(30));
    setSpy(m_btnCancel, "btnCancel");
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnCancel);
    main->addLayout(buttons);
}

void KxPdfInsertPagesDialog::applyStyle()
{
    const QString group = QStringLiteral("KxPdfDialog");
    const QString background = themeColorRgba(group, QStringLiteral("background"), Qt::white);
    const QString border = themeColorRgba(group, QStringLiteral("border"), QColor(54, 66, 90, 67));
    const QString labelText =
        themeColorRgba(group, QStringLiteral("label-text"), QColor(51, 51, 51));
    const QString titleText =
        themeColorRgba(group, QStringLiteral("title-text"), QColor(25, 25, 25));
    const QString disabled =
        themeColorRgba(group, QStringLiteral("text-disable"), QColor(0x99, 0x99, 0x99));
    QString sheet =
        QStringLiteral("QDialog{background-color:%1;border:1px solid %2;font-size:12px;color:%3;}")
            .arg(background, border, labelText) +
        QStringLiteral(
            "QLabel{color:%1;font-size:12px;font-family:Microsoft YaHei;}QLabel:!enabled{"
            "color:%2;}QLabel#m_label2, QLabel#m_label5{color:%2;}")
            .arg(labelText, disabled);
    // Scales the pixel sizes written above. The helper sheets are appended afterwards and so do
    // not pass through this step.
    sheet = scaleStyleSheetForDpi(sheet);
    sheet += comboBoxStyle(true) + lineEditStyle(true, 22, 4, 5) + radioButtonStyle(true) +
             spinBoxStyle(true) + menuStyle(true, 0, 12, 6, 30, 1, 4, 12, false);
    // Appended behind the sheet already set, so that where rules are equally specific the ones
    // added here win.
    if (!sheet.isEmpty())
        setStyleSheet(styleSheet() + sheet);
    // A sheet on the widget itself takes precedence over the dialog's QLabel rule, which would
    // otherwise hold the title at 12px.
    m_title->setStyleSheet(
        scaleStyleSheetForDpi(QStringLiteral("QLabel{font-size:22px;color:%1;}").arg(titleText)));
    m_close->setStyleSheet(closeButtonStyle());
    m_btnOk->setStyleSheet(okButtonStyle(true));
    m_btnCancel->setStyleSheet(cancelButtonStyle(true));
}

// Answers for the two interfaces this class adds and leaves the rest to the base. The static_cast
// is needed because each base interface can have its own address inside the object. A returned
// pointer carries a reference that the caller must release.
HRESULT KxPdfInsertPagesDialog::QueryInterface(const KIID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == kiidOf<IKPdfCancelExec>()) {
        *object = static_cast<IKPdfCancelExec*>(this);
        AddRef();
        return S_OK;
    }
    if (iid == kiidOf<IKCoreNotify>()) {
        *object = static_cast<IKCoreNotify*>(this);
        AddRef();
        return S_OK;
    }
    return KxPdfMetroStyleDialog::QueryInterface(iid, object);
}

// References taken through the added interfaces go to the base's counter, so the object has a
// single count whichever interface is used.
ULONG KxPdfInsertPagesDialog::AddRef()
{
    return KxPdfMetroStyleDialog::AddRef();
}

ULONG KxPdfInsertPagesDialog::Release()
{
    return KxPdfMetroStyleDialog::Release();
}

int KxPdfInsertPagesDialog::dialogId()
{
    return KDlgInsertPages;
}

// Reads the parameters into members that dialogUserdataChanged uses, so they have to be set before
// the user data. Whether "FilterIndex" exists is kept apart from its value, since an absent key
// and an empty value would look alike.
int KxPdfInsertPagesDialog::dialogObjParamChanged()
{
    IROStringsMap* map = objParam();
    m_hasFilterIndex = map && map->indexOf(u"FilterIndex") >= 0;
    m_filterIndex = kMapValue(map, QStringLiteral("FilterIndex"));
    m_position = kMapValue(map, QStringLiteral("Position"));
    return 0;
}

// Read from the parameters on each call. Only the exact text "true" switches the dialog to running
// without a window.
bool KxPdfInsertPagesDialog::isSilent() const
{
    return kMapValue(objParam(), QStringLiteral("InsertSilence")) == QLatin1String("true");
}

// Without a document the count is 0, and parsePageNumbers then accepts no page at all.
int KxPdfInsertPagesDialog::pageCount() const
{
    IKDocument* document = m_host.document();
    return document ? document->GetPageCount() : 0;
}

void KxPdfInsertPagesDialog::refillPageEdit()
{
    m_edtDesPageNum->setText(m_request && !m_request->range.isEmpty()
                                 ? formatPageSelection(m_request->range)
                                 : QString());
}

// Takes the host access afresh, as the current document may differ from the one at construction.
// The request stays the caller's object: only its address is kept, and validateDestination writes
// into it.
int KxPdfInsertPagesDialog::dialogUserdataChanged()
{
    m_host = KHostAccess::current();
    m_request = static_cast<KPdfPagesOperaParam*>(userData());
    if (m_hasFilterIndex && m_request) {
        // The filter index is reported from zero: "3" is sent as "2", and a value that is not a
        // number as "-1".
        sendInfoCollect({QStringLiteral("InsertPagesFromFile|Open"), m_position,
                         QString::number(m_filterIndex.toInt() - 1),
                         fileTypeIndex(m_request->text)},
                        kInfoDm, kInfoAction);
    }
    refillPageEdit();
    // Without a request neither prepare function runs, since both dereference m_request. The kind
    // set here also keeps onConfirm away from insertBlankPages.
    if (!m_request) {
        m_kind = KPdfOperaNone;
        m_title->setText(tr("Insert Blank Pages"));
        return 0;
    }
    m_kind = m_request->kind;
    if (isFileMode())
        prepareFileMode();
    else
        prepareBlankPages();
    m_totalLabel->setText(tr("(%1 pages in total)").arg(pageCount()));
    return 0;
}

void KxPdfInsertPagesDialog::prepareFileMode()
{
    // The test makes the shortening happen once. A second call with new user data finds the panel
    // disabled and leaves the height alone; at scale 1 the dialog goes from 623 to 370.
    if (m_blankPanel->isEnabled()) {
        m_blankPanel->setEnabled(false);
        m_blankPanel->hide();
        setFixedHeight(height() - m_blankPanel->height());
    }
    m_title->setText(tr("Insert Blank Pages"));
    m_request->setObject(nullptr);
    m_cbPageSize->setCurrentIndex(kDefaultSizeIndex);
}

// Fills the size section in a fixed order: the document's own page size, then the remembered
// custom size, then the direction, which is derived from the edits and so must come last.
void KxPdfInsertPagesDialog::prepareBlankPages()
{
    m_cbPageSize->setCurrentIndex(kDefaultSizeIndex);
    m_title->setText(tr("Insert Blank Pages"));

    const KPdfPageSelection& range = m_request->range;
    // Index of the page whose size becomes the default. A list starting with 3 uses page index 3,
    // a range 2 to 5 uses 2, and a range with -1 at either end stays at 0.
    int first = 0;
    // An entry of -1 (before the first page) takes the first page's size.
    if (range.isList)
        first = range.pages.empty() ? 0 : std::max(range.pages.front(), 0);
    else if (range.first != -1 && range.last != -1)
        first = range.first;
    // The document answers in points and the dialog works in millimetres. If the call fails,
    // m_defaultSize keeps its earlier value.
    float width = 0;
    float height = 0;
    if (IKDocument* document = m_host.document();
        document && kSucceeded(document->GetPageSize(first, &width, &height)))
        m_defaultSize = QSizeF(pointsToMillimetres(width), pointsToMillimetres(height));
    if (!m_defaultSize.isEmpty()) {
        // Fractions are cut, not rounded: a page of 612 by 792 points is 215.9 by 279.4 mm and
        // shows as 215x279.
        const QSize whole(int(m_defaultSize.width()), int(m_defaultSize.height()));
        m_cbPageSize->setItemText(
            kDefaultSizeIndex,
            tr("Default document size (%1x%2mm)").arg(whole.width()).arg(whole.height()));
        fitComboToItems(m_cbPageSize);
        setSizeEdits(whole);
        // Also copies the document's size into m_customSize, which gives the custom entry a
        // starting value before the stored one is read.
        clampSizeEdits();
    }

    // Stays empty when the application, its command host or the setting is not available; the
    // custom entry is then kept out of the list.
    QString stored;
    if (KComPtr<IKPdfApplication> pdfApp = m_host.pdfApplication()) {
        KComPtr<IKPdfCommandHost> commands;
        if (kSucceeded(pdfApp->QueryService(kiidOf<IKPdfCommandHost>(),
                                            reinterpret_cast<void**>(commands.put()))) &&
            commands)
            commands->GetSetting(KSettingInsertNewPageCustomSize, &stored);
    }
    if (!stored.isEmpty()) {
        // A value without both sides keeps the size the dialog has.
        m_customSize = parseStoredCustomSize(stored, m_customSize);
        updateCustomEntry(true);
    } else {
        // The entry comes back into the list when onEdtPageSizeChanged meets a size that matches
        // no preset.
        updateCustomEntry(false);
    }
    setDirectionFromEdits();
}

void KxPdfInsertPagesDialog::updateCustomEntry(bool listed)
{
    m_cbPageSize->setItemText(
        kCustomSizeIndex,
        tr("The custom(%1x%2mm)").arg(m_customSize.width()).arg(m_customSize.height()));
    // The entry is hidden by a size hint of zero rather than removed, so index 13 stays valid for
    // setCurrentIndex and setItemText. An empty QVariant restores the normal hint.
    m_cbPageSize->setItemData(kCustomSizeIndex, listed ? QVariant() : QVariant(QSize(0, 0)),
                              kSizeHintRole);
    fitComboToItems(m_cbPageSize);
}

void KxPdfInsertPagesDialog::setSizeEdits(const QSize& size)
{
    // setText does not emit editingFinished, so filling the edits from code does not lead back
    // into onEdtPageSizeChanged.
    m_edtPageWidth->setText(QString::number(size.width()));
    m_edtPageHeight->setText(QString::number(size.height()));
}

QSize KxPdfInsertPagesDialog::editSize() const
{
    // Empty text, or a number too large for an int, reads as 0.
    return QSize(m_edtPageWidth->text().toInt(), m_edtPageHeight->text().toInt());
}

// Brings both sides into 1 to 5080: 0 by 6000 becomes 1 by 5080. The result becomes the custom
// size too, whichever entry is selected at the time.
void KxPdfInsertPagesDialog::clampSizeEdits()
{
    const QSize clamped = clampPageSizeMm(editSize());
    setSizeEdits(clamped);
    m_customSize = clamped;
    m_cbPageSize->setItemText(
        kCustomSizeIndex,
        tr("The custom(%1x%2mm)").arg(m_customSize.width()).arg(m_customSize.height()));
    fitComboToItems(m_cbPageSize);
}

void KxPdfInsertPagesDialog::setDirectionFromEdits()
{
    const QSize size = editSize();
    // Here the direction follows the size. The blocker keeps out onCbInsertDirection, which works
    // the other way round and makes the size follow the direction.
    const QSignalBlocker block(m_cbInsertDirection);
    // A square page counts as portrait.
    m_cbInsertDirection->setCurrentIndex(size.height() < size.width() ? kDirectionLandscape
                                                                      : kDirectionPortrait);
}

// Writes the size of the chosen entry into the edits and then derives the direction from it. As
// the presets are portrait, choosing one turns a landscape setting back to portrait.
void KxPdfInsertPagesDialog::onCbPageSizeChanged(int index)
{
    if (index == kDefaultSizeIndex)
        setSizeEdits(QSize(int(m_defaultSize.width()), int(m_defaultSize.height())));
    else if (index == kCustomSizeIndex)
        setSizeEdits(m_customSize);
    else if (presetSize(index).isValid())
        setSizeEdits(presetSize(index));
    setDirectionFromEdits();
}

void KxPdfInsertPagesDialog::onCbInsertDirection(int index)
{
    const QSize size = editSize();
    // The sides are swapped only when they contradict the chosen direction: 210 by 297 becomes 297
    // by 210 for landscape. A square page, or one that already fits, is left as it is.
    if ((index == kDirectionPortrait && size.width() > size.height()) ||
        (index == kDirectionLandscape && size.width() < size.height()))
        setSizeEdits(size.transposed());
}

void KxPdfInsertPagesDialog::onEdtPageSizeChanged()
{
    const QSize size = editSize();
    // A typed size that equals a preset in either direction selects that preset. The edits keep
    // the direction the user typed, because setCurrentIndex does not trigger onCbPageSizeChanged.
    const int preset = presetIndexForSize(size.width(), size.height());
    if (preset < 0) {
        m_customSize = size;
        updateCustomEntry(true);
        m_cbPageSize->setCurrentIndex(kCustomSizeIndex);
    } else {
        m_cbPageSize->setCurrentIndex(preset);
    }
    if (size.width() > kMaxPageSideMm)
        m_edtPageWidth->setText(QString::number(kMaxPageSideMm));
    else if (size.height() > kMaxPageSideMm)
        m_edtPageHeight->setText(QString::number(kMaxPageSideMm));
    setDirectionFromEdits();
}

QSizeF KxPdfInsertPagesDialog::confirmedSizePoints() const
{
    // Whatever filled the edits (an empty document, a stored value, silent mode), the host gets
    // a page it can make.
    const float width = float(clampPageSideMm(int(m_edtPageWidth->text().toFloat())));
    const float height = float(clampPageSideMm(int(m_edtPageHeight->text().toFloat())));
    // The steps are: read the number, drop the fraction, clamp, convert. An empty edit gives 0,
    // then 1 mm, which is about 2.83 points; the upper limit of 5080 mm gives 14400.
    return QSizeF(millimetresToPoints(width), millimetresToPoints(height));
}

void KxPdfInsertPagesDialog::onDesPageRangeChanged(int id)
{
    // The change of the enabled state also reaches eventFilter, which starts the delayed
    // validation. That is how the error mark goes away once the first or last page is chosen.
    m_edtDesPageNum->setEnabled(id == kDestinationPages);
}

// Expresses each of the three choices as one-based text, so that one parser serves them all.
// Without a document the last page is "0", which parsePageNumbers rejects.
QString KxPdfInsertPagesDialog::destinationText() const
{
    switch (m_destination->checkedId()) {
    case kDestinationFirst:
        return QStringLiteral("1");
    case kDestinationLast:
        return QString::number(pageCount());
    default:
        return m_edtDesPageNum->text();
    }
}

void KxPdfInsertPagesDialog::onValidateSrcDesPageRange()
{
    validateDestination(false);
}

// Besides checking, this stores the parsed pages in the caller's request, also when the timer
// calls it during typing. Text that does not parse leaves the earlier selection in place. The
// result is false only when the page list is the chosen destination and is marked invalid.
bool KxPdfInsertPagesDialog::validateDestination(bool confirming)
{
    const QVector<int> pages = parsePageNumbers(destinationText(), KPageNumbersAll, pageCount());
    if (!pages.isEmpty() && m_request) {
        // Cleared first so that nothing of the former range form remains beside the list.
        m_request->range.clear();
        m_request->range.isList = true;
        m_request->range.pages.assign(pages.cbegin(), pages.cend());
    }
    // While the user types the mark waits; at confirm it shows whatever has the focus.
    const bool invalid = pages.isEmpty() && m_btnDesSpecPages->isChecked() &&
                         m_edtDesPageNum->isEnabled() &&
                         (confirming || !m_edtDesPageNum->hasFocus());
    m_invalidLabel->setVisible(invalid);
    m_edtDesPageNum->setProperty("invalid", invalid);
    // Qt does not re-evaluate style sheet rules when a dynamic property changes, so the edit is
    // polished again for the "invalid" look to appear or vanish.
    m_edtDesPageNum->style()->unpolish(m_edtDesPageNum);
    m_edtDesPageNum->style()->polish(m_edtDesPageNum);
    return !invalid;
}

void KxPdfInsertPagesDialog::postDiagnostics(const QString& message)
{
    if (KDcInfoCDetail::isFirebasePlatform())
        return;
    // Looked up once. A failed load leaves a null pointer that is not tried again, and the library
    // is never closed, so the function pointer stays valid. The absolute path avoids the loader's
    // search order.
    static KSREMonitorPostFunction post = [] {
        const QString path = QDir(KPluginConfig::pluginDirectory())
                                 .absoluteFilePath(QStringLiteral("libfolio_diagnostics.so"));
        void* library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        return library ? reinterpret_cast<KSREMonitorPostFunction>(dlsym(library, "SREMonitorPost"))
                       : nullptr;
    }();
    if (!post)
        return;
    KSREMonitorRecord record;
    record.module = QStringLiteral("PdfInsertPages");
    record.function = QStringLiteral("InsertPages");
    record.message = message;
    record.value1 = 0;
    record.value2 = 4;
    record.value3 = 3;
    post(&record);
}

void KxPdfInsertPagesDialog::postWinOperate(const QString& click)
{
    // A dialog without a request counts as one for blank pages. A kind other than these posts
    // nothing.
    if (m_kind == KPdfOperaBlankPages || m_kind == KPdfOperaNone)
        postUsageEventWithUserType(QStringLiteral("pdf_addevalue_insertpage_blankpage_winoperate"),
                                   {{QStringLiteral("click"), click}});
    else if (m_kind == KPdfOperaPagesFromFile)
        postUsageEventWithUserType(QStringLiteral("pdf_addevalue_insertpage_fromfile_winoperate"),
                                   {{QStringLiteral("click"), click}});
}

void KxPdfInsertPagesDialog::postResult(const QString& loading)
{
    // Measured from the click on OK; 0 when the dialog ends without a confirmation ever having
    // started the clock.
    const qint64 seconds =
        m_startTime.isValid() ? m_startTime.secsTo(QDateTime::currentDateTime()) : 0;
    postUsageEventWithUserType(
        QStringLiteral("pdf_addevalue_insertpage_fromfile_result"),
        {{QStringLiteral("loading"), loading}, {QStringLiteral("time"), QString::number(seconds)}});
}

// Checks everything that can refuse the insertion before it touches the document, then ends what
// is active in the view, and only then inserts. ShowModal calls it directly in silent mode.
void KxPdfInsertPagesDialog::onConfirm()
{
    m_startTime = QDateTime::currentDateTime();
    if (isInserting())
        return; // one insertion at a time
    if (!checkProcessMemory(m_host,
                            kCachedTr("pdf_pdfcore",
                                      "Out of memory, continued operation may result in "
                                      "a program exception.Please save the document "
                                      "and do it again."),
                            kCachedTr("pdf_pdfcore", "Confirm")))
        return;
    if (!m_host.mainWindowObject()) {
        postDiagnostics(QStringLiteral("get main window fail"));
        return;
    }
    sendInfoCollect({QStringLiteral("InsertBlankPages|Confirm"), m_position}, kInfoDm, kInfoAction);
    // Also refreshes m_request->range from the current text, which insertBlankPages reads next.
    // Without this call a text changed within the validation delay would be missed.
    if (!validateDestination(true))
        return;
    IKDocument* document = m_host.document();
    if (!document) {
        postDiagnostics(QStringLiteral("get active document fail"));
        // Without a document the dialog cannot be of use any more and closes, whereas the refusals
        // above leave it open.
        onCancle();
        return;
    }
    // A busy document is left alone without a message, and the user can confirm again later.
    if (document->GetState() == KDocStateBusy)
        return;

    // The current edit, the active tool and the overlay are dealt with before the insertion,
    // because the pages they refer to are about to shift.
    KComPtr<IKDocAction> endEdit;
    if (kSucceeded(document->GetCurrentEditObject(endEdit.put())) && endEdit)
        endEdit->Invoke();
    document->UpdateState();
    KComPtr<IUnknown> viewObject;
    if (kSucceeded(document->GetView(viewObject.put())) && viewObject) {
        if (KComPtr<IKPdfView> view = viewObject.query<IKPdfView>()) {
            KComPtr<IKViewTool> tool;
            if (kSucceeded(view->GetViewTool(tool.put())) && tool && tool->IsActive())
                tool->Reset(0, true);
            KComPtr<IKViewOverlay> overlay;
            if (kSucceeded(view->GetViewOverlay(overlay.put())) && overlay && overlay->IsActive())
                overlay->Close();
        }
    }

    // This kind is set only together with a request, so insertBlankPages can use m_request without
    // testing it.
    if (m_kind == KPdfOperaBlankPages) {
        insertBlankPages();
        return;
    }
    QMessageBox warning(QMessageBox::Warning, tr("Error"), tr("Unknown action"), QMessageBox::Ok,
                        this);
    warning.setProperty("qtspyName", QStringLiteral("InsertUnknownActionWarning"));
    warning.exec();
}

// Counts the points from the destination text again. More than 50 show the tip and return false;
// none at all returns false without a message.
bool KxPdfInsertPagesDialog::checkInsertionPointLimit()
{
    const int points = parsePageNumbers(destinationText(), KPageNumbersAll, pageCount()).size();
    if (points > kMaxInsertionPoints) {
        KROStringsMapImpl map;
        map.setValue(QStringLiteral("Tips"),
                     kCachedTr("pdf_pdfcore",
                               "You have selected too many insertion points(>50). Please batches "
                               "operations",
                               "_Pdf_Waring_Too_Many_Insert_Nodes"));
        std::int32_t result = 0;
        m_host.showShellDialog(KDlgHostTips, &map, &result);
        sendInfoCollect({QStringLiteral("InsertPagesFromFile|ShowFiftyTips"), m_position,
                         result == KDlgResultOk ? QStringLiteral("1") : QStringLiteral("0")},
                        kInfoDm, kInfoAction);
        return false;
    }
    return points >= 1;
}

// Builds a separate request for the task, in which each entry names the page after which blank
// pages go; -1 stands for the place before the first page. The caller's request keeps the pages as
// the user named them.
void KxPdfInsertPagesDialog::insertBlankPages()
{
    KTriggerRoutinesInfoSender::sendRoutinesInfo(QStringLiteral("Page|InsertPage|new"));
    const int destination = m_destination->checkedId();
    const bool after = m_cbDesPosition->currentIndex() == kPositionAfter;
    m_count = m_sbInsertCount->text().toInt();

    // A reference, so the sort reorders the caller's selection itself: "8,1" was stored as 7, 0
    // and becomes 0, 7.
    KPdfPageSelection& range = m_request->range;
    if (range.isList)
        std::sort(range.pages.begin(), range.pages.end());

    KPdfInsertPagesRequest request;
    request.count = m_count;
    request.param.kind = KPdfOperaBlankPages;
    const QSizeF points = confirmedSizePoints();
    request.setSizePoints(float(points.width()), float(points.height()));
    KPdfPageSelection& target = request.param.range;
    if (destination == kDestinationFirst) {
        target.isList = true;
        // After the first page is index 0; before it is -1.
        target.pages = {after ? 0 : -1};
    } else if (destination == kDestinationLast) {
        int n = 0;
        if (KComPtr<IUnknown> viewObject = m_host.view())
            if (KComPtr<IKPdfView> view = viewObject.query<IKPdfView>())
                n = view->GetPageCount();
        target.isList = true;
        // With 10 pages, after the last page is index 9 and before it is 8, the last but one.
        target.pages = {after ? n - 1 : n - 2};
    } else {
        // Copied before the shift, so m_request stays unchanged. Inserting before pages 1 and 8
        // turns the indices 0 and 7 into -1 and 6.
        target = range;
        if (!after) {
            for (std::int32_t& page : target.pages)
                --page;
            if (!target.isList) {
                --target.first;
                --target.last;
            }
        }
    }

    // In silent mode there is no window the user could correct, so the quit signal is sent.
    // Otherwise the dialog stays open for another try.
    if (!checkInsertionPointLimit()) {
        if (isSilent())
            emit sigQuit();
        return;
    }
    // Returns once the run is posted and does not wait for its end. What follows, the stored size
    // and the usage records, is written whether or not the run could start.
    startInsertion(request);
    if (m_cbPageSize->currentIndex() == kCustomSizeIndex) {
        if (KComPtr<IKPdfApplication> pdfApp = m_host.pdfApplication()) {
            KComPtr<IKPdfCommandHost> commands;
            if (kSucceeded(pdfApp->QueryService(kiidOf<IKPdfCommandHost>(),
                                                reinterpret_cast<void**>(commands.put()))) &&
                commands)
                commands->SetSetting(
                    KSettingInsertNewPageCustomSize,
                    formatStoredCustomSize(m_edtPageWidth->text(), m_edtPageHeight->text()));
        }
    }

    const bool custom = m_cbPageSize->currentIndex() == kCustomSizeIndex;
    const QString sizeText =
        QStringLiteral("%1x%2").arg(m_edtPageWidth->text(), m_edtPageHeight->text());
    const bool landscape = m_cbInsertDirection->currentIndex() == kDirectionLandscape;
    // Counts the user's selection, not the shifted target. For the first or last page it is 1,
    // since validateDestination stored that single page.
    const int rangeCount = range.isEmpty() ? 0 : pageSelectionCount(range);
    sendInfoCollect(
        {QStringLiteral("InsertBlankPages|PageRange"), m_position, QString::number(destination),
         after ? QStringLiteral("1") : QStringLiteral("0"), QString::number(rangeCount)},
        kInfoDm, kInfoAction);
    sendInfoCollect({QStringLiteral("InsertBlankPages|PresetChoice"), m_position,
                     custom ? QStringLiteral("1") : QStringLiteral("0"), sizeText,
                     landscape ? QStringLiteral("1") : QStringLiteral("0"),
                     m_sbInsertCount->text()},
                    kInfoDm, kInfoAction);
    SendInsertPageBlankPageSetting();
    postWinOperate(QStringLiteral("0"));
}

// Posts the run and takes the dialog's reference on itself, which endInsertion gives back. The
// insertion goes ahead even when the progress dialog cannot be created; only its texts and range
// are then not set.
void KxPdfInsertPagesDialog::startInsertion(const KPdfInsertPagesRequest& request)
{
    if (m_progress.create(m_host, this)) {
        const QString text = usesImportTexts(m_kind) ? tr("Is Importing") : tr("Is Inserting");
        m_progress.setTexts(text, text);
        m_progress.setRange(0, 100);
    }
    // Cleared for each new run, since onInsertDone leaves out the message and the closing when it
    // is set.
    m_cancelled = false;
    // The document has to be set before the request, because setRequest starts the run at once and
    // refuses without a document.
    m_task->setDocument(m_host);
    if (!m_task->setRequest(request)) {
        // Nothing runs, so no end signal comes: end the insertion as failed here.
        onInsertDone(false);
        return;
    }
    // Held until the end signal: the caller's release cannot take the dialog and its task.
    AddRef();
    // The worker's end signal cannot overtake this: the dialog lives on the GUI thread, so the
    // signal is queued and delivered only through an event loop.
    m_selfHeld = true;
    m_progress.begin();
    m_progress.showAfter(KProgressSession::DelayedShowMs, [this] { hide(); });
}

void KxPdfInsertPagesDialog::SendInsertPageBlankPageSetting()
{
    // The two branches differ in kind, so the expression yields a copy, and the reference keeps
    // that temporary alive to the end of the function. Without a request it is an empty selection.
    const KPdfPageSelection& range = m_request ? m_request->range : KPdfPageSelection();
    postUsageEventWithUserType(
        QStringLiteral("pdf_addevalue_insertpage_blankpage_settings"),
        {{QStringLiteral("preset"), m_cbPageSize->currentIndex() == kCustomSizeIndex
                                        ? QStringLiteral("1")
                                        : QStringLiteral("0")},
         {QStringLiteral("pagesize"),
          QStringLiteral("%1x%2").arg(m_edtPageWidth->text(), m_edtPageHeight->text())},
         {QStringLiteral("direction"), m_cbInsertDirection->currentIndex() == kDirectionLandscape
                                           ? QStringLiteral("1")
                                           : QStringLiteral("0")},
         {QStringLiteral("page_sum"), m_sbInsertCount->text()},
         {QStringLiteral("position"), m_cbDesPosition->currentIndex() == kPositionAfter
                                          ? QStringLiteral("1")
                                          : QStringLiteral("0")},
         {QStringLiteral("position_sum"), QString::number(range.pages.size())}});
}

void KxPdfInsertPagesDialog::showProgressDialog()
{
    if (!isInserting())
        return;
    hide();
    m_progress.showModal();
    m_progress.close();
}

void KxPdfInsertPagesDialog::onProgressUpdate(int percent)
{
    // The task's percents fill the upper half of the bar: 0 shows as 50, 41 as 70 and 100 as 100.
    const int shown = percent / 2 + 50;
    m_progress.setValue(shown);
    m_progress.setMessage(usesImportTexts(m_kind) ? tr("IsImporting %1%").arg(shown)
                                                  : tr("IsInserting %1%").arg(shown));
}

// Asks the user before stopping. Returns 0 when the insertion is cancelled and 1 when it goes on.
std::int32_t KxPdfInsertPagesDialog::cancel()
{
    CallbackScope scope(this);
    // Paused while the question is open, so that the run does not carry on inserting while the
    // user decides. Each way out must therefore resume or cancel the task.
    m_task->pause();
    KROStringsMapImpl map;
    map.setValue(QStringLiteral("Tips"), tr("Are you sure to terminate the insert operation? "
                                            "\nInserted pages must delete by yourself."));
    map.setValue(QStringLiteral("ShowCancel"), QStringLiteral("true"));
    KxMessageDialog ask(parentWidget());
    ask.setProperty("qtspyName", QStringLiteral("InsertCancelQuestion"));
    ask.Set_ObjParam(&map);
    ask.initialize();
    // Any answer but yes, including closing the question, lets the insertion continue.
    if (ask.exec() != KDlgResultYes) {
        m_task->resume();
        return 1;
    }
    m_task->cancelTask();
    onCancle();
    return 0;
}

void KxPdfInsertPagesDialog::onCancle()
{
    cancelFrom(OtherCaller);
}

// Common end for the cancel button, the close button and other callers. It records the click, asks
// a running task to stop and closes the window, but leaves the final clean-up to the task's end
// signal.
void KxPdfInsertPagesDialog::cancelFrom(CancelSource source)
{
    // The close button is reported as "2"; the cancel button and other callers share "1".
    QString click = QStringLiteral("1");
    if (source == CancelButton) {
        sendInfoCollect({QStringLiteral("InsertBlankPages|Cancel"), m_position}, kInfoDm,
                        kInfoAction);
    } else if (source == CloseButton) {
        sendInfoCollect({QStringLiteral("InsertBlankPages|Close"), m_position}, kInfoDm,
                        kInfoAction);
        click = QStringLiteral("2");
    }
    if (m_kind == KPdfOperaPagesFromFile)
        postResult(QStringLiteral("2"));
    postWinOperate(click);

    if (isInserting() && !m_cancelled) {
        // Closing the window stops its insertion; what was inserted stays. The result is
        // posted when the run has ended.
        m_cancelled = true;
        m_task->cancelTask();
    }
    // Stopped before the visibility test, so that a progress dialog still waiting for its delay
    // does not open after the window has closed.
    m_progress.stopDelayedShow();
    if (m_progress.isVisible())
        m_progress.close();
    // If an insertion is still going on, the reference taken in startInsertion keeps the object
    // alive beyond this point until endInsertion releases it.
    Close();
    emit sigQuit();
}

// Reached through the task's signal, or directly from startInsertion when nothing could be posted.
// In the second case no extra reference is held and endInsertion releases none.
void KxPdfInsertPagesDialog::onInsertDone(bool ok)
{
    m_progress.stopDelayedShow();
    if (m_progress.isVisible())
        m_progress.close();
    // Applies to a cancelled insertion too: a run that finished before the cancel took effect has
    // changed the document, so the window and the document are still told.
    if (ok) {
        if (KComPtr<IKMainWindow> window = m_host.mainWindowObject()) {
            tqoPdfMainWindowNotify notify;
            notify.code = 1080;
            notify.source = window.get();
            window->PostNotify(notify);
        }
        if (IKDocument* document = m_host.document())
            document->NotifyPagesInserted();
    }
    postResult(ok ? QStringLiteral("1") : QStringLiteral("0"));
    // After a cancel the window is already closed by cancelFrom, so there is neither a message nor
    // a second closing.
    if (!m_cancelled) {
        if (!ok) {
            // A failure is not a success: the user is told.
            KROStringsMapImpl map;
            map.setValue(QStringLiteral("Tips"), tr("The pages could not be inserted."));
            map.setValue(QStringLiteral("ShowCancel"), QStringLiteral("false"));
            m_host.showShellDialog(KDlgHostMessage, &map);
        }
        // A failed run closes the dialog just as a successful one does, once the message has been
        // shown.
        setDialogResult(0);
        done(1);
    }
    emit sigQuit();
    // Last: it may release the dialog's last reference.
    endInsertion();
}

// The window is closed by cancelFrom, so what remains is the result record, the quit signal and
// the release of the reference.
void KxPdfInsertPagesDialog::onInsertCancelled()
{
    postResult(QStringLiteral("2"));
    emit sigQuit();
    endInsertion(); // last, as above
}

void KxPdfInsertPagesDialog::endInsertion()
{
    m_progress.end();
    if (m_selfHeld) {
        // Cleared before the release, because Release may destroy the object and no member may be
        // touched after it. The flag also keeps a second call from releasing twice.
        m_selfHeld = false;
        Release();
    }
}

void KxPdfInsertPagesDialog::onDelayAfterInsertTask()
{
    m_progress.setPrepareFlag(1);
}

void KxPdfInsertPagesDialog::onSkinChanged() {}

void KxPdfInsertPagesDialog::onClose() {}

// Does not return before the insertion has ended, even if the window is hidden or closed earlier.
// Callers such as KInsertBlankPagesHandle::handle rely on this when they keep the request on their
// stack.
HRESULT KxPdfInsertPagesDialog::ShowModal(std::int32_t* result)
{
    // The caller's reference may be the last; the insertion's end releases ours.
    KComPtr<IShellDialog> keep(static_cast<IShellDialog*>(this));
    // Turns null if the dialog is destroyed while the modal loop runs, so that m_progress is not
    // used on a dead object below.
    QPointer<KxPdfInsertPagesDialog> self(this);
    HRESULT status = S_OK;
    if (isSilent()) {
        if (m_request) {
            KPdfPageSelection& range = m_request->range;
            // A leading -1 means before the first page, which the page text cannot express. It
            // becomes "Before" with page index 0, and insertBlankPages turns that back into -1.
            if (range.pages.empty() || range.pages.front() >= 0) {
                m_cbDesPosition->setCurrentIndex(kPositionAfter);
            } else {
                m_cbDesPosition->setCurrentIndex(kPositionBefore);
                range.pages.front() = 0;
                // onConfirm reads the destination from the text, so the edit must follow the
                // changed selection.
                refillPageEdit();
            }
        }
        onConfirm();
        // Silent mode reports 1 whatever the outcome of the insertion.
        if (result)
            *result = 1;
    } else {
        status = KxPdfMetroStyleDialog::ShowModal(result);
    }
    // Hidden under the progress dialog, closed by a cancel: the insertion may still run.
    if (self)
        m_progress.waitForEnd();
    return status;
}

void KxPdfInsertPagesDialog::keyPressEvent(QKeyEvent* event)
{
    // Escape while an insertion starts would leave it without a window: wait for the progress
    // dialog, whose cancel asks first.
    if (event->key() == Qt::Key_Escape && isInserting()) {
        event->accept();
        return;
    }
    KxPdfMetroStyleDialog::keyPressEvent(event);
}

// Serves the widgets the constructor registered. Only the help icon's events are swallowed; the
// others still reach the base filter and then the widget.
bool KxPdfInsertPagesDialog::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    const bool focusOrEnabled =
        type == QEvent::FocusIn || type == QEvent::FocusOut || type == QEvent::EnabledChange;
    if (watched == m_edtDesPageNum && focusOrEnabled) {
        // Starting the single-shot timer again restarts it, so several events in a row give one
        // validation. The delay also lets the focus settle before validateDestination asks for it.
        m_validateTimer->start(kValidateDelayMs);
    } else if ((watched == m_edtPageWidth || watched == m_edtPageHeight) && focusOrEnabled &&
               m_kind == KPdfOperaBlankPages) {
        // A filter runs ahead of the widget's own handling, so on leaving an edit the size is
        // already clamped when editingFinished is emitted.
        clampSizeEdits();
    } else if (watched == m_sbInsertCount && type == QEvent::FocusOut) {
        // An empty field reads as 0 and is put back to one page.
        if (m_sbInsertCount->text().toInt() == 0)
            m_sbInsertCount->setValue(1);
    } else if (watched == m_helpIcon &&
               (type == QEvent::ToolTip || type == QEvent::MouseButtonRelease)) {
        const QString tip = m_helpIcon->toolTip();
        if (tip.isEmpty()) {
            event->ignore();
            // Swallowed even without a text, so that Qt's own tooltip does not appear. A click on
            // the icon shows the tip as well as hovering does.
            return true;
        }
        showToolTip(QCursor::pos(), QString(), tip, QString(), QString(), 0, QString(), m_helpIcon,
                    QRect(), false, QColor(QStringLiteral("#ffffff")),
                    QColor(QStringLiteral("#000000")));
        return true;
    }
    return KxPdfMetroStyleDialog::eventFilter(watched, event);
}

void KxPdfInsertPagesDialog::showEvent(QShowEvent* event)
{
    raise();
    activateWindow();
    // Sent each time the dialog is shown, not once per dialog.
    KTriggerRoutinesInfoSender::sendRoutinesInfo(QStringLiteral("Page|InsertPage"));
    KxPdfMetroStyleDialog::showEvent(event);
}

void KxPdfInsertPagesDialog::mousePressEvent(QMouseEvent* event)
{
    KxPdfMetroStyleDialog::mousePressEvent(event);
}

// Reserves an empty file with a unique name and returns its path, or an empty string when it
// cannot be created.
QString KxPdfInsertPagesDialog::createClipboardFile()
{
    QTemporaryFile file(
        QDir(QDir::tempPath()).filePath(QStringLiteral("folio-clipboard-XXXXXX.pdf")));
    // The file has to outlive this local object, which would otherwise delete it on return.
    file.setAutoRemove(false);
    if (!file.open())
        return QString();
    // Being listed here is what permits removeOwnClipboardFile and the destructor to delete the
    // file.
    m_ownFiles.insert(file.fileName());
    return file.fileName();
}

void KxPdfInsertPagesDialog::removeOwnClipboardFile(const QString& path)
{
    // Any other path is the user's: a slot callable by name must not delete it.
    if (path.isEmpty() || !m_ownFiles.contains(path))
        return;
    QFile::remove(path);
    m_ownFiles.remove(path);
}

// Opens the finished clipboard file through the active frame. Without a frame or an insert source
// it returns early and the previous clipboard file stays.
void KxPdfInsertPagesDialog::onNewClipBoardFileFinish(const QString& path)
{
    if (path.isEmpty())
        return;
    KComPtr<IUnknown> frame = m_host.activeFrame();
    if (!frame)
        return;
    KComPtr<IKPdfInsertSource> source = frame.query<IKPdfInsertSource>();
    if (!source)
        return;
    // The earlier file is deleted only if the dialog made it. From here on the new path is the one
    // the destructor tries to remove.
    removeOwnClipboardFile(m_clipboardFile);
    m_clipboardFile = path;
    KComPtr<IKDocument> opened;
    // A named variable, because the pointer from c_str must stay valid for the whole OpenFile
    // call.
    const std::u16string wide = path.toStdU16String();
    source->OpenFile(wide.c_str(), -1, 0, 0, 0, 1, opened.put(), 0, 0, 0);
    // OpenFile's result is judged by the returned document; nothing is marked when none came back.
    if (opened) {
        opened->SetTemporaryFile(true);
        opened->SetImported(true);
    }
}
