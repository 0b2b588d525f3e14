// SPDX-License-Identifier: AGPL-3.0-or-later
#include "ui/kdpiscaling.h"
#include "ui/krostringsmapimpl.h"
#include "ui/kxmessagedialog.h"

#include "foliotest.h"
#include "kapplication.h"
#include "kdrawhelper.h"
#include "kmodaldialoghelper.h"
#include "kshadowborder.h"
#include "kxdialogmanager.h"
#include "kxshelldialogfactory.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>
#include <memory>

namespace {

// A dialog configured from key/value pairs, the way the dialog manager hands them over.
struct Configured
{
    // Declared before the dialog and so destroyed after it, because the dialog is handed a pointer
    // to this map.
    KROStringsMapImpl map;
    std::unique_ptr<KxMessageDialog> dialog;

    explicit Configured(const QStringList& pairs, QWidget* parent = nullptr)
    {
        // Takes two entries at a time; a last key without a value is left out.
        for (int i = 0; i + 1 < pairs.size(); i += 2)
            map.setValue(pairs.at(i), pairs.at(i + 1));
        dialog = std::make_unique<KxMessageDialog>(parent);
        // The map has to be set before initialize, which is the step that fills in the texts and
        // shows or hides the buttons.
        dialog->Set_ObjParam(&map);
        dialog->initialize();
    }
};

// Compared as a whole with the label's text, so it has to match the dialog's wording letter for
// letter.
const QString kDefaultText = QStringLiteral(
    "The document could not be saved. The file may be read-only, or opend by another user.");

} // namespace

// Checks the message dialog from its map keys to its result code. Most tests build it through
// Configured and then read its widgets, or show it and close it by mouse, key or shortcut. Slots
// ending in _data supply the rows for the test of the same name, and init and cleanup run around
// each row, so no row sees the scale or theme of another.
class tst_MessageDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void buildsTheDefaultForm();
    void showsTheDefaultsWithoutAMap();
    void readsTheKeys_data();
    void readsTheKeys();
    void appliesTheStyle();
    void readsTheDialogFlags_data();
    void readsTheDialogFlags();
    void readsTheMainMargin_data();
    void readsTheMainMargin();
    void addsHotKeySuffixes_data();
    void addsHotKeySuffixes();
    void suffixFollowsTheFinalText();
    void closesWithTheResultOfTheButton_data();
    void closesWithTheResultOfTheButton();
    void closesWithTheResultOfTheKey_data();
    void closesWithTheResultOfTheKey();
    void returnDoesNothingWithoutOk();
    void ignoresKeysWhenAskedTo();
    void modalShowReturnsTheResult();
    void hotKeyClicksItsButton();
    void callsTheResultCallback_data();
    void callsTheResultCallback();
    void followsTheThemeChange();
    void comesFromTheDialogManagerWhenRegistered();
};

void tst_MessageDialog::init()
{
    // The sizes and margins compared below are plain pixels at factor 1.0, and the colours are
    // those used without a theme, so both are fixed before the dialog is built.
    setDisplayFactorOverride(1.0);
    KDrawHelper::clearTheme();
}

void tst_MessageDialog::cleanup()
{
    // Runs even after a failed check has left the test early, so a changed scale or theme does not
    // reach the next test.
    setDisplayFactorOverride(0);
    KDrawHelper::clearTheme();
}

void tst_MessageDialog::buildsTheDefaultForm()
{
    // Neither a map nor initialize is involved here, so all values checked are those the
    // constructor sets.
    KxMessageDialog dialog;
    QCOMPARE(dialog.dialogResult(), 0);
    QCOMPARE(dialog.property("qtspyName").toString(), QStringLiteral("PdfMsgDlg"));
    QCOMPARE(dialog.contentLabel()->property("qtspyName").toString(), QStringLiteral("TipContent"));
    QCOMPARE(dialog.iconLabel()->property("qtspyName").toString(), QStringLiteral("lbIcon"));
    QCOMPARE(dialog.titleLabel()->property("qtspyName").toString(), QStringLiteral("lbTitle"));
    // Other tests find the buttons by these names, so renaming one breaks the click tests too.
    QCOMPARE(dialog.yesOkButton()->property("qtspyName").toString(), QStringLiteral("btnYesOK"));
    QCOMPARE(dialog.cancelButton()->property("qtspyName").toString(), QStringLiteral("btnCancel"));
    QCOMPARE(dialog.closeButton()->property("qtspyName").toString(), QStringLiteral("btnClose"));
    // The dialog is never shown here, and isVisible would be false for every child. isHidden tells
    // whether the widget itself was hidden.
    QVERIFY(!dialog.yesOkButton()->isHidden());
    QVERIFY(!dialog.closeButton()->isHidden());
    QVERIFY(dialog.cancelButton()->isHidden());
    QVERIFY(dialog.iconLabel()->isHidden());
    // Buttons without focus do not take the keyboard, so Return and Escape are left to the
    // dialog's own key handling.
    for (QPushButton* b : {dialog.yesOkButton(), dialog.cancelButton(), dialog.closeButton()})
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
    QCOMPARE(dialog.yesOkButton()->text(), QStringLiteral("OK"));
    QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("Cancel"));
    QCOMPARE(dialog.contentWidget()->width(), 332);
    QCOMPARE(dialog.contentWidget()->minimumHeight(), 46);
    // The width is the content's 332 plus the side margins of 24 each, which gives 380.
    QCOMPARE(dialog.minimumSize(), QSize(380, 174));
    QCOMPARE(dialog.iconLabel()->size(), QSize(24, 24));
    QCOMPARE(dialog.closeButton()->size(), QSize(16, 16));
    QCOMPARE(dialog.yesOkButton()->minimumWidth(), 80);
    QCOMPARE(dialog.yesOkButton()->height(), 30);
    QCOMPARE(dialog.contentLabel()->contentsMargins(), QMargins(0, 4, 0, 4));
    QVERIFY(dialog.contentLabel()->wordWrap());
    QCOMPARE(dialog.shadowBorder()->metaObject()->className(), "KxPdfRadiusShadowBorder");
    QCOMPARE(dialog.Get_PluginFlag(), 1);
    QVERIFY(dialog.handlesKeys());
}

void tst_MessageDialog::showsTheDefaultsWithoutAMap()
{
    KxMessageDialog dialog;
    // Without a map this must still succeed and fill in the title and text, so a caller may leave
    // out every key.
    QCOMPARE(dialog.initialize(), S_OK);
    QCOMPARE(dialog.titleLabel()->text(), QStringLiteral("Hint"));
    QCOMPARE(dialog.contentLabel()->text(), kDefaultText);
    QVERIFY(!dialog.yesOkButton()->isHidden());
    QVERIFY(dialog.cancelButton()->isHidden());
    QCOMPARE(dialog.contentLayout()->contentsMargins(), QMargins(0, 12, 0, 24));
}

void tst_MessageDialog::readsTheKeys_data()
{
    // Each row gives the pairs, then whether OK, Cancel and close are shown, then the title, the
    // text and the two captions.
    QTest::addColumn<QStringList>("pairs");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<bool>("close");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("okText");
    QTest::addColumn<QString>("cancelText");

    const QString ok = QStringLiteral("OK");
    const QString cancel = QStringLiteral("Cancel");
    const QString hint = QStringLiteral("Hint");
    QTest::addRow("tips only") << QStringList{"Tips", "Hello"} << true << false << true << hint
                               << "Hello" << ok << cancel;
    QTest::addRow("ShowCancel true") << QStringList{"Tips", "x", "ShowCancel", "true"} << true
                                     << true << true << hint << "x" << ok << cancel;
    // The comparison is case-sensitive: Cancel starts hidden, and only the exact "true" shows it.
    QTest::addRow("ShowCancel TRUE stays hidden")
        << QStringList{"Tips", "x", "ShowCancel", "TRUE"} << true << false << true << hint << "x"
        << ok << cancel;
    // OK starts out shown, and only the exact "false" hides it, so any other spelling leaves the
    // default in place.
    QTest::addRow("ShowOK FALSE keeps OK") << QStringList{"Tips", "x", "ShowOK", "FALSE"} << true
                                           << false << true << hint << "x" << ok << cancel;
    QTest::addRow("ShowOK false hides") << QStringList{"Tips", "x", "ShowOK", "false"} << false
                                        << false << true << hint << "x" << ok << cancel;
    QTest::addRow("ShowYes stands in") << QStringList{"Tips", "x", "ShowYes", "false"} << false
                                       << false << true << hint << "x" << ok << cancel;
    // An empty value counts as absent, so the fallback key decides. In the next row ShowOK has a
    // value, and ShowYes is not considered.
    QTest::addRow("empty ShowOK reads ShowYes")
        << QStringList{"Tips", "x", "ShowOK", "", "ShowYes", "false"} << false << false << true
        << hint << "x" << ok << cancel;
    QTest::addRow("ShowOK wins over ShowYes")
        << QStringList{"Tips", "x", "ShowOK", "true", "ShowYes", "false"} << true << false << true
        << hint << "x" << ok << cancel;
    QTest::addRow("ShowClose false") << QStringList{"Tips", "x", "ShowClose", "false"} << true
                                     << false << false << hint << "x" << ok << cancel;
    // These keys may be in the map but must leave the form and both captions as they were.
    QTest::addRow("ShowNo is the host's")
        << QStringList{"Tips", "x", "ShowNo", "true", "NoTips", "No", "NoHotKey", "N"} << true
        << false << true << hint << "x" << ok << cancel;
    QTest::addRow("Title") << QStringList{"Tips", "x", "Title", "Delete pages"} << true << false
                           << true << "Delete pages"
                           << "x" << ok << cancel;
    // An empty title is treated like a missing one. Only ShowTitle with "false" gives an empty
    // title, and the next row shows that it overrides a given Title.
    QTest::addRow("empty Title keeps Hint") << QStringList{"Tips", "x", "Title", ""} << true
                                            << false << true << hint << "x" << ok << cancel;
    QTest::addRow("ShowTitle false clears the title")
        << QStringList{"ShowTitle", "false", "Tips", "x", "Title", "T"} << true << false << true
        << ""
        << "x" << ok << cancel;
    // Configured sets the same key twice here, and the value set first has to be the one shown.
    QTest::addRow("Tips twice shows the first")
        << QStringList{"Tips", "first", "Tips", "second"} << true << false << true << hint
        << "first" << ok << cancel;
    QTest::addRow("no text") << QStringList{} << true << false << true << hint << kDefaultText << ok
                             << cancel;
    QTest::addRow("ErrorCode 0") << QStringList{"ErrorCode", "0"} << true << false << true << hint
                                 << kDefaultText << ok << cancel;
    // The system text differs between platforms, so it is asked for at run time. It replaces the
    // second sentence of the default text, whereas code 0 keeps the default whole.
    QTest::addRow("ErrorCode with a system text")
        << QStringList{"ErrorCode", "2"} << true << false << true << hint
        << "The document could not be saved. " + QString::fromLocal8Bit(std::strerror(2)) << ok
        << cancel;
    QTest::addRow("Tips wins over ErrorCode") << QStringList{"ErrorCode", "2", "Tips", "t"} << true
                                              << false << true << hint << "t" << ok << cancel;
    QTest::addRow("OKTips") << QStringList{"Tips", "x", "OKTips", "Delete"} << true << false << true
                            << hint << "x"
                            << "Delete" << cancel;
    QTest::addRow("YesTips stands in")
        << QStringList{"Tips", "x", "YesTips", "Yes"} << true << false << true << hint << "x"
        << "Yes" << cancel;
    // As with the visibility keys, the OK form of the key comes before the Yes form, whichever is
    // present.
    QTest::addRow("OKTips wins over YesTips")
        << QStringList{"Tips", "x", "OKTips", "Go", "YesTips", "Yes"} << true << false << true
        << hint << "x"
        << "Go" << cancel;
    // The caption is set even though Cancel stays hidden, so visibility and caption do not depend
    // on each other.
    QTest::addRow("CancelTips") << QStringList{"Tips", "x", "CancelTips", "Keep"} << true << false
                                << true << hint << "x" << ok << "Keep";
}

void tst_MessageDialog::readsTheKeys()
{
    QFETCH(QStringList, pairs);
    QFETCH(bool, ok);
    QFETCH(bool, cancel);
    QFETCH(bool, close);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, okText);
    QFETCH(QString, cancelText);
    Configured c(pairs);
    KxMessageDialog& d = *c.dialog;
    QCOMPARE(!d.yesOkButton()->isHidden(), ok);
    QCOMPARE(!d.cancelButton()->isHidden(), cancel);
    QCOMPARE(!d.closeButton()->isHidden(), close);
    QCOMPARE(d.titleLabel()->text(), title);
    QCOMPARE(d.contentLabel()->text(), text);
    QCOMPARE(d.yesOkButton()->text(), okText);
    QCOMPARE(d.cancelButton()->text(), cancelText);
    // No row sets a Style, so the icon has to stay hidden in all of them.
    QVERIFY(d.iconLabel()->isHidden());
}

void tst_MessageDialog::appliesTheStyle()
{
    Configured c({"Tips", "x", "Style", "Warning"});
    KxMessageDialog& d = *c.dialog;
    QVERIFY(!d.iconLabel()->isHidden());
    // The list type is spelled out because the elements are pointers to different classes, from
    // which a bare braced list cannot be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{d.iconLabel(), d.titleLabel(),
                                                      d.yesOkButton(), d.contentLabel()})
        QCOMPARE(w->property("Style").toString(), QStringLiteral("Warning"));
    QVERIFY(d.iconLabel()->styleSheet().contains(QStringLiteral("Pdf_Link_NewWarning.svg")));
    // The selector matches only widgets whose Style property is Warning, which is why the property
    // has to be set on the label as well.
    QVERIFY(d.contentLabel()->styleSheet().contains(
        QStringLiteral("QLabel[Style=\"Warning\"]{line-height: 22px;font-size: 14px;"
                       "color: rgba(102,102,102,255);}")));
}

void tst_MessageDialog::readsTheDialogFlags_data()
{
    QTest::addColumn<QStringList>("pairs");
    // Names the getter to read, so that one test can cover flags that live in different places;
    // readsTheDialogFlags turns the name into the call.
    QTest::addColumn<QString>("check");
    QTest::addColumn<bool>("expected");
    QTest::addRow("Modality 1") << QStringList{"Modality", "1"} << "modal" << true;
    QTest::addRow("Modality 0") << QStringList{"Modality", "0"} << "modal" << false;
    // Only decimal digits count as a number. Read as hexadecimal this would be 1 and make the
    // dialog modal.
    QTest::addRow("Modality not a number") << QStringList{"Modality", "0x1"} << "modal" << false;
    QTest::addRow("ReleaseOnClose true")
        << QStringList{"ReleaseOnClose", "true"} << "deleteOnClose" << true;
    QTest::addRow("ReleaseOnClose other")
        << QStringList{"ReleaseOnClose", "yes"} << "deleteOnClose" << false;
    QTest::addRow("ContentSelectEnable true")
        << QStringList{"ContentSelectEnable", "true"} << "selectable" << true;
    QTest::addRow("ContentSelectEnable absent") << QStringList{} << "selectable" << false;
    QTest::addRow("isKeyPressEvent false")
        << QStringList{"isKeyPressEvent", "false"} << "keys" << false;
    // Keys are handled unless the value is exactly "false", so the capital letter leaves them on.
    QTest::addRow("isKeyPressEvent False")
        << QStringList{"isKeyPressEvent", "False"} << "keys" << true;
    // The key fixes the width: minimum and maximum must both be 500, so the user cannot resize it.
    QTest::addRow("Width 500") << QStringList{"Width", "500"} << "width500" << true;
    // As a floating-point number this would be 500; the row expects it to be rejected and the
    // width left alone.
    QTest::addRow("Width not a number") << QStringList{"Width", "5e2"} << "width500" << false;
    QTest::addRow("Height 300") << QStringList{"Height", "300"} << "height300" << true;
}

void tst_MessageDialog::readsTheDialogFlags()
{
    QFETCH(QStringList, pairs);
    QFETCH(QString, check);
    QFETCH(bool, expected);
    Configured c(pairs);
    KxMessageDialog& d = *c.dialog;
    // A name without a branch below leaves this false, so a new check needs both its name in the
    // data and a branch here.
    bool actual = false;
    if (check == QLatin1String("modal"))
        actual = d.isModal();
    else if (check == QLatin1String("deleteOnClose"))
        actual = d.testAttribute(Qt::WA_DeleteOnClose);
    else if (check == QLatin1String("selectable"))
        actual = d.contentLabel()->textInteractionFlags() & Qt::TextSelectableByMouse;
    else if (check == QLatin1String("keys"))
        actual = d.handlesKeys();
    else if (check == QLatin1String("width500"))
        actual = d.minimumWidth() == 500 && d.maximumWidth() == 500;
    else if (check == QLatin1String("height300"))
        actual = d.minimumHeight() == 300 && d.maximumHeight() == 300;
    QCOMPARE(actual, expected);
    // A dialog that deletes itself must not be deleted twice here.
    if (d.testAttribute(Qt::WA_DeleteOnClose))
        d.setAttribute(Qt::WA_DeleteOnClose, false);
}

// Makes QMargins usable as a test column. It has to stand at file level and before the first
// addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(QMargins)

void tst_MessageDialog::readsTheMainMargin_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<double>("factor");
    QTest::addColumn<QMargins>("outer");
    QTest::addColumn<QMargins>("content");
    const QMargins defaultOuter(24, 22, 24, 22);
    const QMargins defaultContent(0, 12, 0, 24);
    // A null string means that the key is left out of the map altogether, which the test tells
    // apart with isNull.
    QTest::addRow("absent") << QString() << 1.0 << defaultOuter << defaultContent;
    // The parts are left, top, right and bottom of the outer layout. Giving them also clears the
    // content margins, which would otherwise add 12 above and 24 below.
    QTest::addRow("four parts") << "10,20,30,40" << 1.0 << QMargins(10, 20, 30, 40)
                                << QMargins(0, 0, 0, 0);
    // The values are scaled by the display factor: 10, 20, 30 and 40 times 1.5 give 15, 30, 45 and
    // 60.
    QTest::addRow("four parts scaled")
        << "10,20,30,40" << 1.5 << QMargins(15, 30, 45, 60) << QMargins(0, 0, 0, 0);
    // Exactly four parts are needed. With fewer or more the whole value is ignored, not filled up
    // or cut, and the content margins stay too.
    QTest::addRow("three parts keep the defaults")
        << "10,20,30" << 1.0 << defaultOuter << defaultContent;
    QTest::addRow("five parts keep the defaults")
        << "1,2,3,4,5" << 1.0 << defaultOuter << defaultContent;
    QTest::addRow("other text") << "wide" << 1.0 << defaultOuter << defaultContent;
}

void tst_MessageDialog::readsTheMainMargin()
{
    QFETCH(QString, value);
    QFETCH(double, factor);
    QFETCH(QMargins, outer);
    QFETCH(QMargins, content);
    // Has to be set before Configured builds the dialog, whose margins are worked out with the
    // factor then in force.
    setDisplayFactorOverride(factor);
    QStringList pairs{"Tips", "x"};
    if (!value.isNull())
        pairs << "MainMargin" << value;
    Configured c(pairs);
    if (factor == 1.0) {
        QCOMPARE(c.dialog->layout()->contentsMargins(), outer);
        QCOMPARE(c.dialog->contentLayout()->contentsMargins(), content);
    } else {
        QCOMPARE(c.dialog->layout()->contentsMargins(), outer);
    }
}

void tst_MessageDialog::addsHotKeySuffixes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("result");
    // The suffix is left out when one of the last three characters is a Latin letter. This caption
    // has only two characters, and both are letters.
    QTest::addRow("Latin text") << "OK"
                                << "Y"
                                << "OK";
    QTest::addRow("letters at the end") << "Delete pages"
                                        << "D"
                                        << "Delete pages";
    // The last three characters are "K!!"; the single K among them is enough to leave the suffix
    // out.
    QTest::addRow("one letter in the last three") << "OK!!"
                                                  << "O"
                                                  << "OK!!";
    // Written as UTF-8 bytes, which keeps the source plain ASCII. The caption has no Latin letter,
    // so the key is appended in brackets.
    QTest::addRow("non-Latin text") << QString::fromUtf8("\xe7\xa1\xae\xe5\xae\x9a") << "Y"
                                    << QString::fromUtf8("\xe7\xa1\xae\xe5\xae\x9a(Y)");
    QTest::addRow("digits only") << "12345"
                                 << "Y"
                                 << "12345(Y)";
    // Only the last three characters count. They are "123", so the suffix is added although the
    // caption begins with letters.
    QTest::addRow("letters before the last three") << "Page 123"
                                                   << "P"
                                                   << "Page 123(P)";
    // An empty key adds no brackets and leaves the button without a shortcut.
    QTest::addRow("empty key") << "OK"
                               << ""
                               << "OK";
}

void tst_MessageDialog::addsHotKeySuffixes()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QString, result);
    QPushButton button(text);
    // The function is static and needs just a button, so the rule is tested here without a dialog.
    KxMessageDialog::setHotKey(&button, key);
    QCOMPARE(button.text(), result);
    // The shortcut is set whether or not the caption got a suffix; the suffix only makes it
    // visible.
    QCOMPARE(button.shortcut(), key.isEmpty() ? QKeySequence() : QKeySequence(key));
}

void tst_MessageDialog::suffixFollowsTheFinalText()
{
    const QString yes = QString::fromUtf8("\xe6\x98\xaf");
    // The new captions have to be in place before the hot keys are applied. Applied to the default
    // "OK", the key would add no suffix, and the caption set afterwards would not show it.
    Configured c({"Tips", "x", "OKTips", yes, "OKHotKey", "Y", "ShowCancel", "true", "CancelTips",
                  QString::fromUtf8("\xe5\x90\xa6"), "CancelHotKey", "N"});
    QCOMPARE(c.dialog->yesOkButton()->text(), yes + "(Y)");
    QCOMPARE(c.dialog->cancelButton()->text(), QString::fromUtf8("\xe5\x90\xa6") + "(N)");
    // The Yes form of the hot key serves the OK button when the OK form is absent. The Latin
    // caption stays as it is, but the shortcut still works.
    Configured latin({"Tips", "x", "YesHotKey", "Y"});
    QCOMPARE(latin.dialog->yesOkButton()->text(), QStringLiteral("OK"));
    QCOMPARE(latin.dialog->yesOkButton()->shortcut(), QKeySequence(QStringLiteral("Y")));
}

void tst_MessageDialog::closesWithTheResultOfTheButton_data()
{
    QTest::addColumn<bool>("withCancel");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    // The result of OK depends on the form: 1 when it stands alone, 6 when Cancel is shown beside
    // it. Callers that add ShowCancel must expect the other value.
    QTest::addRow("OK alone") << false << "btnYesOK" << 1;
    QTest::addRow("OK with Cancel") << true << "btnYesOK" << 6;
    QTest::addRow("Cancel") << true << "btnCancel" << 2;
    // Closing by the corner button gives the same 2 as Cancel, whether or not Cancel is shown.
    QTest::addRow("close") << false << "btnClose" << 2;
    QTest::addRow("close with Cancel") << true << "btnClose" << 2;
}

void tst_MessageDialog::closesWithTheResultOfTheButton()
{
    QFETCH(bool, withCancel);
    QFETCH(QString, button);
    QFETCH(int, result);
    Configured c({"Tips", "x", "ShowCancel", withCancel ? "true" : "false"});
    QSignalSpy finished(c.dialog.get(), &QDialog::finished);
    c.dialog->show();
    // The click is sent to a position on the button, so the window has to be on screen with its
    // layout done.
    QVERIFY(QTest::qWaitForWindowExposed(c.dialog.get()));
    // Stays null when no button has the name, and the check below then ends the test before the
    // click would use it.
    QPushButton* target = nullptr;
    for (QPushButton* b : c.dialog->findChildren<QPushButton*>())
        if (b->property("qtspyName").toString() == button)
            target = b;
    QVERIFY(target);
    QTest::mouseClick(target, Qt::LeftButton);
    // Exactly one signal is allowed; a click that closed the dialog twice would report its result
    // twice.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), result);
    QCOMPARE(c.dialog->result(), result);
    QVERIFY(!c.dialog->isVisible());
}

void tst_MessageDialog::closesWithTheResultOfTheKey_data()
{
    QTest::addColumn<bool>("withCancel");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    QTest::addRow("Return alone") << false << int(Qt::Key_Return) << 1;
    // Qt reports the Enter key of the number pad as a key of its own, so it needs its own row to
    // show that it acts like Return.
    QTest::addRow("Enter alone") << false << int(Qt::Key_Enter) << 1;
    QTest::addRow("Return with Cancel") << true << int(Qt::Key_Return) << 6;
    QTest::addRow("Escape") << false << int(Qt::Key_Escape) << 2;
    QTest::addRow("Escape with Cancel") << true << int(Qt::Key_Escape) << 2;
}

void tst_MessageDialog::closesWithTheResultOfTheKey()
{
    QFETCH(bool, withCancel);
    QFETCH(int, key);
    QFETCH(int, result);
    Configured c({"Tips", "x", "ShowCancel", withCancel ? "true" : "false"});
    QSignalSpy finished(c.dialog.get(), &QDialog::finished);
    c.dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(c.dialog.get()));
    // Sent to the dialog and not to a button, so it is the dialog's key handling that must give
    // the same results as the buttons.
    QTest::keyClick(c.dialog.get(), Qt::Key(key));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), result);
}

void tst_MessageDialog::returnDoesNothingWithoutOk()
{
    Configured c({"Tips", "x", "ShowOK", "false"});
    QSignalSpy finished(c.dialog.get(), &QDialog::finished);
    // Watched besides finished, because the dialog could announce an acceptance without closing.
    QSignalSpy accepted(c.dialog.get(), &KxPdfMetroStyleDialog::acceptedDialog);
    c.dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(c.dialog.get()));
    QTest::keyClick(c.dialog.get(), Qt::Key_Return);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(accepted.count(), 0);
    // With OK hidden, Return has no button to stand for and must leave the dialog open.
    QVERIFY(c.dialog->isVisible());
}

void tst_MessageDialog::ignoresKeysWhenAskedTo()
{
    Configured c({"Tips", "x", "isKeyPressEvent", "false"});
    QSignalSpy finished(c.dialog.get(), &QDialog::finished);
    c.dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(c.dialog.get()));
    // A plain QDialog closes on Escape, so the key has to be stopped and not just left unhandled
    // by the dialog's own code.
    QTest::keyClick(c.dialog.get(), Qt::Key_Escape);
    QTest::keyClick(c.dialog.get(), Qt::Key_Return);
    QCOMPARE(finished.count(), 0);
    QVERIFY(c.dialog->isVisible());
}

void tst_MessageDialog::modalShowReturnsTheResult()
{
    Configured c({"Tips", "Delete?", "ShowCancel", "true"});
    // Has to exist before ShowModal, which does not return until the dialog is closed; the helper
    // clicks the button from within that wait.
    KModalDialogHelper closer(QString(), [](QWidget* d, KUiDriver& driver) {
        driver.click(d, QStringLiteral("btnYesOK"));
    });
    std::int32_t result = 0;
    // The return value only tells whether the call worked. The answer arrives through the pointer,
    // and it is 6 because Cancel is shown.
    QCOMPARE(c.dialog->ShowModal(&result), S_OK);
    QCOMPARE(result, 6);
}

void tst_MessageDialog::hotKeyClicksItsButton()
{
    Configured c({"Tips", "x", "ShowCancel", "true", "CancelHotKey", "N"});
    QSignalSpy finished(c.dialog.get(), &QDialog::finished);
    c.dialog->show();
    c.dialog->activateWindow();
    // Being on screen is not enough here: shortcuts respond only in the active window, hence the
    // activation before and this stricter wait.
    QVERIFY(QTest::qWaitForWindowActive(c.dialog.get()));
    QTest::keyClick(c.dialog.get(), Qt::Key_N);
    // Polled because the shortcut's click need not have closed the dialog by the time the key call
    // returns. The result is Cancel's 2, the same as for a mouse click.
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), 2);
}

void tst_MessageDialog::callsTheResultCallback_data()
{
    // The callback is called only for the exact "true"; without the key, or with a capital letter,
    // the dialog closes silently.
    QTest::addColumn<QString>("bBtnClick");
    QTest::addColumn<int>("calls");
    QTest::addRow("true") << "true" << 1;
    QTest::addRow("absent") << QString() << 0;
    QTest::addRow("True") << "True" << 0;
}

void tst_MessageDialog::callsTheResultCallback()
{
    QFETCH(QString, bBtnClick);
    QFETCH(int, calls);
    QStringList pairs{"Tips", "x", "ShowCancel", "true"};
    if (!bBtnClick.isNull())
        pairs << "bBtnClick" << bBtnClick;
    Configured c(pairs);
    QList<int> results;
    {
        // The dialog keeps a copy: the caller's callable may go away.
        KxMessageDialog::ResultCallback callback = [&results](int r) { results << r; };
        // Handed over by address. The callable is destroyed at the end of this block, before the
        // click that is to call it.
        c.dialog->Set_UserData(&callback);
    }
    c.dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(c.dialog.get()));
    c.dialog->cancelButton()->click();
    QCOMPARE(results.size(), calls);
    // The list is empty in the rows without a call, and first() must not be used on an empty list.
    if (calls)
        QCOMPARE(results.first(), 2);
}

void tst_MessageDialog::followsTheThemeChange()
{
    KxMessageDialog dialog;
    // These are the colours without a theme, which init has just cleared.
    QVERIFY(dialog.contentLabel()->styleSheet().contains(
        QStringLiteral("color: rgba(79,93,121,255);")));
    QVERIFY(dialog.styleSheet().contains(QStringLiteral("border: 1px solid rgba(183,191,208,51)")));
    // The dialog already exists at this point, so the test covers a change while it is in use and
    // not a dialog built with the new theme.
    QVERIFY(KDrawHelper::setThemeData(R"json({"KxPdfDialog": {"text": "#0a0b0c",
                                                              "border": "#112233"}})json"));
    // Setting the data and announcing it are separate steps; the new style sheets are expected
    // after the announcement.
    KApplication::notifyThemeChanged();
    // The hexadecimal pairs 0a, 0b and 0c are 10, 11 and 12, and the border's 11, 22 and 33 are
    // 17, 34 and 51. No alpha is given, so it is 255.
    QVERIFY(
        dialog.contentLabel()->styleSheet().contains(QStringLiteral("color: rgba(10,11,12,255);")));
    QVERIFY(dialog.styleSheet().contains(QStringLiteral("border: 1px solid rgba(17,34,51,255)")));
}

void tst_MessageDialog::comesFromTheDialogManagerWhenRegistered()
{
    // The manager finds the dialog class through this entry, so it has to be registered before
    // CreateShellDialog is called with the same id.
    KxShellDialogFactory::registerDialog(KDlgHostMessage, &KxMessageDialog::createShellDialog);
    KROStringsMapImpl map;
    map.setValue(u"Tips", u"from the manager");
    map.setValue(u"ShowCancel", u"true");
    KxDialogManager* manager = KxDialogManager::create();
    IShellDialog* shell = nullptr;
    QCOMPARE(manager->CreateShellDialog(KDlgHostMessage, &map, 0, 0, nullptr, &shell), S_OK);
    // Taken out as soon as the dialog exists, so that a check failing further down cannot leave
    // the entry behind.
    KxShellDialogFactory::unregisterDialog(KDlgHostMessage, &KxMessageDialog::createShellDialog);
    QVERIFY(shell);
    QWidget* widget = nullptr;
    // The interface hides the class. The widget behind it is fetched so that the cast can prove
    // that the registered dialog was built.
    shell->_Handle(&widget);
    auto* dialog = qobject_cast<KxMessageDialog*>(widget);
    QVERIFY(dialog);
    QCOMPARE(dialog->contentLabel()->text(), QStringLiteral("from the manager"));
    QVERIFY(!dialog->cancelButton()->isHidden());
    QCOMPARE(shell->Get_PluginFlag(), 1);
    // Created before the modal call for the same reason as in modalShowReturnsTheResult, but
    // closes by key this time.
    KModalDialogHelper closer(QString(),
                              [](QWidget* d, KUiDriver&) { QTest::keyClick(d, Qt::Key_Escape); });
    std::int32_t result = 0;
    shell->ShowModal(&result);
    // Escape gives 2 here as well, so the result passes through the interface unchanged.
    QCOMPARE(result, 2);
    // Gives up the test's hold on the dialog, so shell, widget and dialog must not be used from
    // here on.
    shell->Release();
    manager->Release();
}

FOLIO_TEST_MAIN(tst_MessageDialog)
#include "tst_messagedialog.moc"
