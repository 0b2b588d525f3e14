// SPDX-License-Identifier: AGPL-3.0-or-later
#include "foliotest.h"
#include "kapptranslators.h"
#include "kcoreapplication.h"
#include "kfoliohost.h"
#include "kfoliomainwindow.h"
#include "kmergepaneldock.h"
#include "khostapplication.h"
#include "kmodaldialoghelper.h"
#include "kpageactions.h"
#include "kpdffixtures.h"
#include "kvelkstyle.h"
#include "ksettings.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QStyleOptionComboBox>
#include <QTextDocument>
#include <QXmlStreamReader>

#include <memory>

// The module loaded in German and in Chinese: every text of each command's dialog comes from
// the language's translation file, none is left in English, and none is cut off at 100 % or
// 150 % display scale.
class tst_Translations : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void dialogsSpeakTheLanguage_data();
    void dialogsSpeakTheLanguage();
    void systemLocaleWithCountryFindsTheLanguage();
    void windowAndMergePanelSpeakTheLanguage_data();
    void windowAndMergePanelSpeakTheLanguage();
    void languageComesFromOptionSettingOrSystem_data();
    void languageComesFromOptionSettingOrSystem();

private:
    // One entry of a translation file, with the source made into an anchored pattern so that it
    // also matches the text on screen after its arguments have been filled in.
    struct Message
    {
        QRegularExpression source; // "%1" and "%n" stand for anything
        QString translation;
    };
    static QList<Message> readMessages(const QString& tsFile);
    static QList<Message> readMessages(const QString& pluginTs, const QString& hostTs);
    static QStringList widgetTexts(const QWidget* dialog);
    // Visible labels and buttons whose text is wider than the room they have.
    static QStringList cutTexts(const QWidget* dialog);
    // Texts of `dialog` still in English: they match a source whose translation differs.
    static QStringList englishLeft(const QStringList& texts, const QList<Message>& messages);
    // With FOLIO_RENDER_DIR set (tools/render-dialogs.sh), `dialog` as shown goes to a PNG there.
    static void saveRender(QWidget* dialog);
    bool start(const QString& locale);

    // Declared before the host, which is given this window as a raw pointer, so the host is
    // destroyed first.
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<KFolioHost> m_host;
    QTemporaryDir m_dir;
};

// Walks the file's elements, remembers the latest source and pairs it with the translation that
// follows. Contexts are ignored and repeated sources stay as separate entries. A file that can't
// be opened gives an empty list, which callers must tell apart from a good result themselves.
QList<tst_Translations::Message> tst_Translations::readMessages(const QString& tsFile)
{
    QList<Message> messages;
    QFile file(tsFile);
    if (!file.open(QIODevice::ReadOnly))
        return messages;
    QXmlStreamReader xml(&file);
    QString source;
    while (!xml.atEnd()) {
        // False at an end tag too, not just at the end of the file, so the loop carries on;
        // atEnd() is what stops it.
        if (!xml.readNextStartElement())
            continue;
        if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            QString translation;
            // Numerus forms: the first is enough to tell the languages apart.
            while (xml.readNext() != QXmlStreamReader::EndElement ||
                   xml.name() != QLatin1String("translation")) {
                // The whitespace before a nested numerus form trims to nothing, so the search goes
                // on to the first real text. Once that is found, later forms are ignored.
                if (xml.isCharacters() && translation.isEmpty())
                    translation = xml.text().toString().trimmed();
                if (xml.atEnd())
                    break;
            }
            QString pattern = QRegularExpression::escape(source);
            pattern.replace(QRegularExpression(QStringLiteral("\\\\%[1-9n]")),
                            QStringLiteral(".*"));
            // The dot matches line breaks too, so an argument that spans lines still fits its
            // placeholder. The anchors stop a short source such as "Page" from matching inside a
            // longer text.
            messages.append({QRegularExpression(QLatin1Char('^') + pattern + QLatin1Char('$'),
                                                QRegularExpression::DotMatchesEverythingOption),
                             translation});
        }
    }
    return messages;
}

// Takes locale names rather than paths: "de" and "de" read folioshift_de.ts and folio_de.ts. The
// two lists are joined because a window can show texts from both the module and the host.
QList<tst_Translations::Message> tst_Translations::readMessages(const QString& pluginLocale,
                                                                const QString& hostLocale)
{
    return readMessages(QStringLiteral(FOLIO_PLUGIN_TS_DIR "/folioshift_") + pluginLocale +
                        QStringLiteral(".ts")) +
           readMessages(QStringLiteral(FOLIO_HOST_TS_DIR "/folio_") + hostLocale +
                        QStringLiteral(".ts"));
}

// Collects the texts and tooltips of the actions, going down into submenus. Empty strings, such as
// those of separators, are left in for the caller to remove.
static void addActionTexts(const QList<QAction*>& actions, QStringList& texts)
{
    for (const QAction* action : actions) {
        texts << action->text() << action->toolTip();
        if (action->menu())
            addActionTexts(action->menu()->actions(), texts);
    }
}

QStringList tst_Translations::widgetTexts(const QWidget* dialog)
{
    // The title belongs to the dialog itself, which findChildren() doesn't return. The search
    // covers all depths and includes hidden widgets, so texts that aren't on display at the moment
    // are checked for language as well.
    QStringList texts{dialog->windowTitle()};
    for (const QWidget* w : dialog->findChildren<QWidget*>()) {
        if (auto* label = qobject_cast<const QLabel*>(w))
            texts << label->text();
        else if (auto* button = qobject_cast<const QAbstractButton*>(w))
            texts << button->text();
        else if (auto* edit = qobject_cast<const QLineEdit*>(w))
            texts << edit->placeholderText();
        texts << w->toolTip();
    }
    // A null string equals an empty one, so this drops every widget without a text or tooltip.
    texts.removeAll(QString());
    return texts;
}

// Compares, in pixels, the width each text needs with the width it has, and returns one readable
// line per text that doesn't fit. Call it while the dialog is shown, since hidden widgets are
// passed over.
QStringList tst_Translations::cutTexts(const QWidget* dialog)
{
    QStringList cut;
    for (const QWidget* w : dialog->findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        int needed = 0;
        int room = 0;
        QString text;
        if (auto* label = qobject_cast<const QLabel*>(w)) {
            text = label->text();
            // Wrapped text can move to another line, and the width of markup says nothing about
            // the width of what is drawn, so neither can be judged by a single text width.
            if (label->wordWrap() || Qt::mightBeRichText(text))
                continue;
            // The widest line decides. Measuring the whole string at once would add up lines that
            // stand below each other.
            for (const QString& line : text.split(QLatin1Char('\n')))
                needed = qMax(needed, w->fontMetrics().horizontalAdvance(line));
            room = w->contentsRect().width();
        } else if (auto* button = qobject_cast<const QAbstractButton*>(w)) {
            // The style's own measure: text, indicator, icon and margins.
            text = button->text();
            needed = button->sizeHint().width();
            room = button->width();
        } else if (auto* combo = qobject_cast<const QComboBox*>(w)) {
            // The shown item against the field beside the arrow.
            text = combo->currentText();
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = combo->isEditable();
            needed = w->fontMetrics().horizontalAdvance(text);
            // The style works out the edit field from the option filled above, so the arrow and
            // the frame are already taken off the room.
            room = combo->style()
                       ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField,
                                        combo)
                       .width();
        }
        // Other kinds of widget leave the text empty and are never reported. A text exactly as
        // wide as its room still fits.
        if (!text.isEmpty() && needed > room)
            cut << QStringLiteral("%1 \"%2\" needs %3 px, has %4")
                       .arg(KUiDriver::spyName(w), text)
                       .arg(needed)
                       .arg(room);
    }
    return cut;
}

QStringList tst_Translations::englishLeft(const QStringList& texts, const QList<Message>& messages)
{
    QStringList left;
    for (const QString& text : texts) {
        for (const Message& m : messages) {
            // The second half passes over entries whose translation also fits the source pattern,
            // for instance "OK" translated as "OK", since seeing such a text proves nothing. An
            // empty translation doesn't fit a non-empty source, so a text not yet translated is
            // reported.
            if (m.source.match(text).hasMatch() && !m.source.match(m.translation).hasMatch()) {
                left << text;
                // One matching entry is enough; without this a source listed several times would
                // report the same text repeatedly.
                break;
            }
        }
    }
    return left;
}

void tst_Translations::saveRender(QWidget* dialog)
{
    const QString dir = qEnvironmentVariable("FOLIO_RENDER_DIR");
    if (dir.isEmpty())
        return;
    // Makes a file name from the data row: "de delete 100%" becomes "de-delete-100-" and, with the
    // last hyphen removed, dialog-de-delete-100.png. Each row thus has its own picture.
    QString name = QString::fromLatin1(QTest::currentDataTag()).toLower();
    name.replace(QRegularExpression(QStringLiteral("[^a-z0-9_]+")), QStringLiteral("-"));
    name.remove(QRegularExpression(QStringLiteral("-$")));
    QDir().mkpath(dir);
    const QString file = dir + QStringLiteral("/dialog-") + name + QStringLiteral(".png");
    if (!dialog->grab().save(file))
        qWarning() << "cannot write" << file;
}

void tst_Translations::initTestCase()
{
    // The insert dialog's memory check would refuse the insertion under a sanitizer.
    KSettings settings;
    settings.beginGroup(KCoreApplication::productVersion());
    settings.beginGroup(QStringLiteral("pdf"));
    settings.beginGroup(QStringLiteral("Application Settings"));
    // 2 to the power of 62, which still fits a signed 64-bit integer. It is stored before any test
    // creates a host.
    settings.setValue(QStringLiteral("pdfmemorythreshold"), QStringLiteral("4611686018427387904"));
    // On a real display the measures are only worth something with glyphs for both languages.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        QVERIFY2(!QFontDatabase().families(QFontDatabase::SimplifiedChinese).isEmpty(),
                 "no font with Chinese glyphs (fonts-wqy-microhei)");
    m_window = std::make_unique<QWidget>();
    m_window->resize(800, 700);
    m_window->show();
    QVERIFY(m_dir.isValid());
    // Six pages, because the expected reverse questions name that number in each language. Every
    // page carries a title, which the blank-page rows rely on when they expect the message that
    // none is blank.
    QVERIFY(KPdfFixtures::writeNumberedPdf(m_dir.filePath(QStringLiteral("pages.pdf")), 6,
                                           QSizeF(595, 842)));
}

// Brings up a host with the module and the test document in the given language. The order is
// fixed: locale, host translation, module, document. False means one of these steps failed, with a
// warning printed for the module and the document.
bool tst_Translations::start(const QString& locale)
{
    // As the app does: its own texts first, the module's when its entry object is made.
    KCoreApplication::instance()->translator()->setLocale(locale);
    // English has no file of its own: the texts are the code's.
    if (!KCoreApplication::instance()->translator()->installHostTranslation() &&
        locale != QLatin1String("en"))
        return false;
    m_host = std::make_unique<KFolioHost>(m_window.get());
    m_host->keepUsageEventsInMemory();
    if (!m_host->loadModule(foliotest::binDirectory() + QStringLiteral("/libfolioshift.so"))) {
        qWarning() << m_host->moduleError();
        return false;
    }
    QString error;
    KPdfHostDocument::OpenFailure failure;
    if (!m_host->openFile(m_dir.filePath(QStringLiteral("pages.pdf")), QByteArray(), &error,
                          &failure)) {
        qWarning() << error;
        return false;
    }
    m_host->setCurrentPage(0);
    return true;
}

void tst_Translations::cleanup()
{
    // The scale is set through a static call and outlasts a test.
    // systemLocaleWithCountryFindsTheLanguage() sets none of its own, so the value of the previous
    // row must not stay behind.
    KVelkStyle::setScaleFactorForTesting(0);
    // Null for the tests that use their own main window or a separate process. Otherwise the pool
    // gets up to ten seconds to finish before the host it works for is destroyed.
    if (m_host) {
        m_host->hostApplication()->shutdownThreadPool(10000);
        m_host.reset();
    }
    // The module's entry object took its translation away with it.
    const QStringList left = KCoreApplication::instance()->translator()->installedFiles();
    // Only the module's files lie under "/mui/". The host's own translation may stay installed
    // between tests and is not counted.
    for (const QString& file : left)
        QVERIFY2(!file.contains(QLatin1String("/mui/")), qPrintable(file));
}

void tst_Translations::dialogsSpeakTheLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("closeButton");
    // A text the dialog must show, in the language.
    QTest::addColumn<QString>("expected");
    QTest::addColumn<double>("scale");

    const struct
    {
        const char* locale;
        const char* deleteTitle;
        const char* insertTitle;
        const char* reverseQuestion;
        const char* noBlankPage;
    } languages[] = {
        {"de", "Seiten löschen", "Leere Seiten einfügen",
         "Das Dokument hat 6 Seiten. Möchten Sie die Reihenfolge aller Seiten wirklich umkehren?",
         "Das aktuelle Dokument enthält keine leeren Seiten."},
        {"zh_CN", "删除页面", "插入空白页", "当前文档共 6 页，确定要逆序全部页面吗？",
         "当前文档中没有空白页"},
        // English: nothing to translate, but the same layouts must hold its texts too.
        {"en", "Delete Pages", "Insert Blank Pages",
         "The document has 6 pages. Reverse the order of all pages?",
         "There is no blank page in the current document"},
    };
    for (const auto& l : languages) {
        // Three languages, two scales and four commands make 24 rows.
        for (double scale : {1.0, 1.5}) {
            const QString locale = QString::fromLatin1(l.locale);
            // 1.5 is exact in binary, so this gives 150. The cast cuts off rather than rounds: a
            // scale such as 1.15 would come out as 114 in the row's name.
            const int percent = int(scale * 100);
            QTest::addRow("%s delete %d%%", l.locale, percent)
                << locale << int(KActionDeletePages) << int(KDeleteFromPageTab)
                << "KxPdfDeletePagesDialog"
                << "QPushBtn_btnCancel" << QString::fromUtf8(l.deleteTitle) << scale;
            // An empty button name makes the test close the dialog through closeModals() instead
            // of a click.
            QTest::addRow("%s insert %d%%", l.locale, percent)
                << locale << int(KActionInsertPages) << int(KInsertFromPageToolbar)
                << "KxPdfInsertPagesDialog"
                << "" << QString::fromUtf8(l.insertTitle) << scale;
            // Closed with liteButton2, the cancel button, because liteButton0 would start the
            // reversal. In the blank-page message below, liteButton0 merely closes it.
            QTest::addRow("%s reverse %d%%", l.locale, percent)
                << locale << int(KActionReversePages) << 1 << "KLiteContentDlg"
                << "liteButton2" << QString::fromUtf8(l.reverseQuestion) << scale;
            QTest::addRow("%s blank pages %d%%", l.locale, percent)
                << locale << int(KActionDeleteBlankPages) << 5 << "KLiteContentDlg"
                << "liteButton0" << QString::fromUtf8(l.noBlankPage) << scale;
        }
    }
}

void tst_Translations::dialogsSpeakTheLanguage()
{
    QFETCH(QString, locale);
    QFETCH(int, command);
    QFETCH(int, index);
    QFETCH(QString, dialog);
    QFETCH(QString, closeButton);
    QFETCH(QString, expected);
    QFETCH(double, scale);
    // Set before start(), so that the host and the dialogs are built at this scale.
    KVelkStyle::setScaleFactorForTesting(scale);

    QList<Message> messages = readMessages(QStringLiteral(FOLIO_PLUGIN_TS_DIR "/folioshift_") +
                                           locale + QStringLiteral(".ts"));
    messages +=
        readMessages(QStringLiteral(FOLIO_HOST_TS_DIR "/folio_") + locale + QStringLiteral(".ts"));
    const bool english = locale == QLatin1String("en");
    // Without messages englishLeft() would find nothing and the test would pass for the wrong
    // reason. This stops a missing or nearly empty translation file; English is exempt as it has
    // none.
    QVERIFY(english || messages.size() > 100);
    QVERIFY(start(locale));

    QStringList texts;
    QStringList cut;
    // The callback only gathers results, and the checks follow once the dialog is closed. A
    // failing check in here would just leave the callback, with the modal dialog still open. Sizes
    // and the picture are taken before closing, while the layout is on screen.
    KModalDialogHelper helper(dialog, [&](QWidget* shown, KUiDriver& driver) {
        texts = widgetTexts(shown);
        cut = cutTexts(shown);
        saveRender(shown);
        if (closeButton.isEmpty())
            KUiDriver::closeModals();
        else
            driver.click(shown, closeButton);
    });
    QString error;
    QVERIFY2(m_host->triggerCommand(command, index, QVariantMap(), &error), qPrintable(error));
    // The dialog may still be open or about to open when triggerCommand() returns, so events are
    // processed for up to ten seconds.
    QTRY_VERIFY_WITH_TIMEOUT(helper.done(), 10000);
    QVERIFY2(texts.contains(expected), qPrintable(texts.join(QLatin1Char('|'))));
    // In English every text matches its own source, so there is nothing to look for.
    const QStringList left = english ? QStringList() : englishLeft(texts, messages);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char('|'))));
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

void tst_Translations::systemLocaleWithCountryFindsTheLanguage()
{
    // There is no Austrian file to find: "de_AT" has to fall back to the plain "de" one.
    QVERIFY(start(QStringLiteral("de_AT")));
    const QStringList files = KCoreApplication::instance()->translator()->installedFiles();
    // Exactly one: zero means that the country part prevented the match, and more would mean that
    // the module's file was installed twice.
    QVERIFY2(files.filter(QStringLiteral("/mui/de/folioshift.qm")).size() == 1,
             qPrintable(files.join(QLatin1Char(' '))));
    // Qt's own texts follow, where the system has them.
    if (QFileInfo::exists(QLibraryInfo::location(QLibraryInfo::TranslationsPath) +
                          QStringLiteral("/qtbase_de.qm")))
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"),
                 QStringLiteral("Abbrechen"));
}

void tst_Translations::windowAndMergePanelSpeakTheLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("fileMenu");
    QTest::addColumn<QString>("mergeButton");
    QTest::addColumn<double>("scale");
    // English is not among the rows, because the test insists that a host translation file gets
    // installed.
    for (double scale : {1.0, 1.5}) {
        const int percent = int(scale * 100);
        QTest::addRow("de merge panel %d%%", percent) << "de"
                                                      << "&Datei"
                                                      << "Zusammenführen" << scale;
        QTest::addRow("zh_CN merge panel %d%%", percent) << "zh_CN"
                                                         << "文件(&F)"
                                                         << "合并" << scale;
    }
}

void tst_Translations::windowAndMergePanelSpeakTheLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QString, fileMenu);
    QFETCH(QString, mergeButton);
    QFETCH(double, scale);
    KVelkStyle::setScaleFactorForTesting(scale);
    const QList<Message> messages = readMessages(locale, locale);
    KCoreApplication::instance()->translator()->setLocale(locale);
    // Installed before the main window is created, so that its menus and panels are built with the
    // translation in place.
    QVERIFY(KCoreApplication::instance()->translator()->installHostTranslation());

    // A local object, destroyed on return and so before cleanup() checks that the module's
    // translation is gone. m_host stays null in this test.
    KFolioMainWindow window;
    QVERIFY(window.loadModule(foliotest::binDirectory() + QStringLiteral("/libfolioshift.so")));
    window.show();
    QVERIFY(window.openFile(m_dir.filePath(QStringLiteral("pages.pdf"))));
    window.pageAction(KActionMergePages)->trigger();
    // The panel may appear only after the action has returned. It also has to be visible before
    // cutTexts(), which passes over hidden widgets.
    QTRY_VERIFY_WITH_TIMEOUT(window.mergePanel()->isVisible(), 5000);

    QStringList texts = widgetTexts(window.mergePanel());
    // Checked before the menu texts are added, so that a menu entry with the same wording can't
    // stand in for the panel's button.
    QVERIFY2(texts.contains(mergeButton), qPrintable(texts.join(QLatin1Char('|'))));
    const QStringList cut = cutTexts(window.mergePanel());
    saveRender(window.mergePanel());
    addActionTexts(window.menuBar()->actions(), texts);
    // addActionTexts() keeps empty strings, unlike widgetTexts(), so the joined list is cleared
    // once more.
    texts.removeAll(QString());
    QVERIFY2(texts.contains(fileMenu), qPrintable(texts.join(QLatin1Char('|'))));
    const QStringList left = englishLeft(texts, messages);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char('|'))));
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

// The rows pin down the order of precedence: the option beats the setting, and the setting beats
// the system's locale. An empty setting means that no settings file is written.
void tst_Translations::languageComesFromOptionSettingOrSystem_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("expected"); // the start of --help's description
    const QString german = QStringLiteral("Ein kleiner PDF-Seiteneditor.");
    const QString chinese = QStringLiteral("一个小型 PDF 页面编辑器。");
    const QString english = QStringLiteral("A small PDF page editor.");
    QTest::newRow("system") << QStringList() << QString() << "de_DE.UTF-8" << german;
    QTest::newRow("setting over system") << QStringList() << "zh_CN"
                                         << "de_DE.UTF-8" << chinese;
    QTest::newRow("option over setting") << QStringList{"--lang", "de"} << "zh_CN"
                                         << "C.UTF-8" << german;
    QTest::newRow("option with =")
        << QStringList{"--lang=zh_CN"} << QString() << "C.UTF-8" << chinese;
    // English is a real choice here, not the lack of one: it must win although both the setting
    // and the system ask for German.
    QTest::newRow("English") << QStringList{"--lang", "en"} << "de"
                             << "de_DE.UTF-8" << english;
}

// Runs the program itself in a separate process, because the choice depends on its command line,
// settings file and environment. The language is read off the help text.
void tst_Translations::languageComesFromOptionSettingOrSystem()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, setting);
    QFETCH(QString, system);
    QFETCH(QString, expected);
    // A fresh directory per row, so neither the user's own settings nor those of the previous row
    // take part.
    QTemporaryDir settingsDir;
    QVERIFY(settingsDir.isValid());
    if (!setting.isEmpty()) {
        // Lives only in this block: the destructor writes the file out, so the setting is on disk
        // before the program starts.
        QSettings ini(settingsDir.filePath(QStringLiteral("folio.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("language"), setting);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FOLIO_SETTINGS_DIR"), settingsDir.path());
    // Lets the program run without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // LC_ALL takes precedence over LANG and the other LC_ variables, so the locale of the machine
    // running the test has no influence.
    env.insert(QStringLiteral("LC_ALL"), system);
    QProcess folio;
    folio.setProcessEnvironment(env);
    folio.start(foliotest::binDirectory() + QStringLiteral("/folio"),
                arguments + QStringList{QStringLiteral("--help")});
    QVERIFY(folio.waitForFinished(30000));
    const QString help = QString::fromUtf8(folio.readAllStandardOutput());
    // Sections count from 0, so this is the second line of the output. Only its start is compared,
    // which leaves room for more text after the sentence; on failure the whole help text is
    // printed.
    QVERIFY2(help.section(QLatin1Char('\n'), 1, 1).startsWith(expected), qPrintable(help));
}

FOLIO_TEST_MAIN(tst_Translations)
#include "tst_translations.moc"
