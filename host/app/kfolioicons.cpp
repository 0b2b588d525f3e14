// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kfolioicons.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <QVariant>
#include <QWidget>

#include <array>

// The icons live in a static library: its resources are registered by hand.
static void registerIconResources()
{
    // A local static is initialised once, so the macro runs once however many icons are asked for.
    // The function stands outside the namespaces below because Q_INIT_RESOURCE cannot be used
    // inside one.
    static const bool registered = [] {
        Q_INIT_RESOURCE(folioicons);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace {

// The colours the SVGs are drawn in; each stands for a role of the palette.
const QByteArray InkColour = QByteArrayLiteral("#232629");   // lines: the palette's text
// pixmap() looks for these colours byte by byte, so an SVG has to spell them exactly so: six
// digits, lower case. Any other spelling stays as drawn and does not follow the palette.
const QByteArray PaperColour = QByteArrayLiteral("#ffffff"); // page fills: the palette's base
const QByteArray AccentColour = QByteArrayLiteral("#2f6fd6");
const QByteArray DangerColour = QByteArrayLiteral("#da4453");

QByteArray colourName(const QColor& colour)
{
    // HexRgb gives "#rrggbb" without the alpha, the same form as the colours it takes the place
    // of.
    return colour.name(QColor::HexRgb).toLatin1();
}

// Renders one SVG at any size, in the colours of the application's palette for the mode;
// pixmaps are cached by name, size and colours, so a change of palette draws them anew.
class KFolioSvgIconEngine final : public QIconEngine
{
public:
    KFolioSvgIconEngine(const QString& name, const QByteArray& svg) : m_name(name), m_svg(svg) {}

    // QIcon clones the engine when a shared icon is about to change. Name and SVG are implicitly
    // shared, so the copy does not duplicate the data.
    QIconEngine* clone() const override { return new KFolioSvgIconEngine(m_name, m_svg); }
    QString key() const override { return QStringLiteral("KFolioSvgIconEngine"); }
    QString iconName() const override { return m_name; }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // The pixmap is made in device pixels and drawn in logical ones: a 24x24 rect on a screen
        // with ratio 2 asks for 48x48 pixels and still covers 24x24. A painter without a device
        // counts as ratio 1.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap picture = pixmap(rect.size() * ratio, mode, state);
        // Set on this copy only; the pixmap in the cache keeps its own ratio.
        picture.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect.topLeft(), picture);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        if (size.isEmpty())
            return QPixmap();
        // Read on each call and not kept in the engine, so an icon made before a theme change is
        // drawn in the new colours the next time it is painted.
        const QPalette palette = QGuiApplication::palette();
        const bool disabled = mode == QIcon::Disabled;
        // Normal, Active and Selected modes all draw from the Active group; only Disabled differs.
        // The on/off state is not looked at, so a checked action shows the same picture.
        const QPalette::ColorGroup group = disabled ? QPalette::Disabled : QPalette::Active;
        const QColor ink = palette.color(group, QPalette::WindowText);
        const QColor paper = palette.color(group, QPalette::Base);
        // Colours that read on a dark base are lighter.
        const bool dark = paper.lightness() < 128;
        // Lightness runs from 0 to 255. A white base gives 255 and keeps the colours the SVGs were
        // drawn in; a base of #232629 gives 38 and gets the lighter pair.
        QColor accent = dark ? QColor(0x5c, 0x9c, 0xf5) : QColor(QString::fromLatin1(AccentColour));
        QColor danger = dark ? QColor(0xf0, 0x70, 0x7c) : QColor(QString::fromLatin1(DangerColour));
        // A disabled icon is drawn in one line colour, so neither the accent nor the danger colour
        // makes it look live.
        if (disabled)
            accent = danger = ink;
        // Through placeholders: a colour put in may be one still to be replaced (white text).
        QByteArray svg = m_svg;
        svg.replace(InkColour, "@ink@")
            .replace(PaperColour, "@paper@")
            .replace(AccentColour, "@accent@")
            .replace(DangerColour, "@danger@");
        // With white text on a #232629 base, a line's "#232629" has become "@ink@" and turns into
        // "#ffffff" here. The search for "#ffffff" is already over, so the line is not taken for
        // paper.
        svg.replace("@ink@", colourName(ink))
            .replace("@paper@", colourName(paper))
            .replace("@accent@", colourName(accent))
            .replace("@danger@", colourName(danger));

        // An example is "folioicon:pages-cut:48x48:#232629#ffffff#2f6fd6". The danger colour is
        // left out because the same two tests, dark and disabled, choose it along with the accent.
        // A further colour chosen in another way would have to join the key.
        const QString cacheKey =
            QStringLiteral("folioicon:%1:%2x%3:%4")
                .arg(m_name)
                .arg(size.width())
                .arg(size.height())
                .arg(QString::fromLatin1(colourName(ink) + colourName(paper) + colourName(accent)));
        QPixmap cached;
        if (QPixmapCache::find(cacheKey, &cached))
            return cached;
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, and the SVG does not cover all of them.
        image.fill(Qt::transparent);
        QSvgRenderer renderer(svg);
        QPainter painter(&image);
        // Square icons, centred in what was asked for.
        const int side = qMin(size.width(), size.height());
        // For 32x20 the side is 20, and the picture starts at x = (32 - 20) / 2 = 6 and y = 0.
        renderer.render(&painter, QRectF((size.width() - side) / 2.0, (size.height() - side) / 2.0,
                                         side, side));
        painter.end();
        cached = QPixmap::fromImage(image);
        // The cache may drop the pixmap at any time; the next call then renders it again.
        QPixmapCache::insert(cacheKey, cached);
        return cached;
    }

private:
    QString m_name;
    QByteArray m_svg;
};

// The strings are literals, so the rows own nothing and pointers into the table stay valid.
// `description` may be null in a row for another spelling; descriptionOf() then borrows the text
// of a row with the same icon.
struct CommandLook
{
    const char* command; // the action's automation name without its FolioAction... prefix
    const char* icon;
    const char* description;
};

// One row per command of the window; spellings the window's other parts may use share an icon.
const std::array<CommandLook, 42>& looks()
{
    // The array size counts the rows: a new row needs the number raised, and a number too large
    // leaves rows of null pointers at the end. QT_TRANSLATE_NOOP only marks the texts for
    // translation; they are translated when used, as the table is built once.
    static const std::array<CommandLook, 42> table{{
        {"Open", "document-open", QT_TRANSLATE_NOOP("KFolioMainWindow", "Open a PDF file")},
        {"Recent", "document-open-recent",
         QT_TRANSLATE_NOOP("KFolioMainWindow", "Open one of the files opened lately")},
        {"Save", "document-save",
         QT_TRANSLATE_NOOP("KFolioMainWindow", "Write the changes into the file")},
        {"SaveAs", "document-save-as",
         QT_TRANSLATE_NOOP("KFolioMainWindow", "Save the document as a new file")},
        {"Close", "document-close", QT_TRANSLATE_NOOP("KFolioMainWindow", "Close the document")},
        {"Quit", "application-exit",
         QT_TRANSLATE_NOOP("KFolioMainWindow", "Close the window and quit folio")},
        {"Undo", "edit-undo",
         QT_TRANSLATE_NOOP("KFolioMainWindow", "Take back the last change to the pages")},
        {"Redo", "edit-redo",
         QT_TRANSLATE_NOOP("KFolioMainWindow", "Make the change taken back again")},
        {"UsageLog", "usage-log",
         QT_TRANSLATE_NOOP("KFolioMainWindow", "Show what the page commands were used for")},
        {"DiagnosticsLog", "diagnostics-log",
         QT_TRANSLATE_NOOP("KFolioMainWindow", "Show what the diagnostics recorded")},
        {"About", "help-about",
         QT_TRANSLATE_NOOP("KFolioMainWindow",
                           "Show folio's version and where its page commands come from")},
        {"Insert", "pages-insert",
         QT_TRANSLATE_NOOP("KFolioMainWindow", "Insert blank pages of a size you choose")},
        {"Delete", "pages-delete",
         QT_TRANSLATE_NOOP("KFolioMainWindow", "Delete the selected pages or pages by number")},
        {"DeleteBlank", "pages-delete-blank",
         QT_TRANSLATE_NOOP("KFolioMainWindow",
                           "Find the pages with nothing on them and delete them")},
        {"Reverse", "pages-reverse",
         QT_TRANSLATE_NOOP("KFolioMainWindow", "Put the pages in the opposite order")},
        {"Merge", "pages-merge",
         QT_TRANSLATE_NOOP("KFolioMainWindow", "Add the pages of other PDF files to this one")},
        {"MoveUp", "pages-move-up",
         QT_TRANSLATE_NOOP("KFolioMainWindow",
                           "Move the selected pages one place toward the start")},
        {"MoveDown", "pages-move-down",
         QT_TRANSLATE_NOOP("KFolioMainWindow", "Move the selected pages one place toward the end")},
        {"Cut", "pages-cut",
         QT_TRANSLATE_NOOP("KFolioMainWindow", "Mark the selected pages to move them with Paste")},
        {"Paste", "pages-paste",
         QT_TRANSLATE_NOOP("KFolioMainWindow", "Move the cut pages before the current page")},
        {"RotateClockwise", "rotate-clockwise",
         QT_TRANSLATE_NOOP("KFolioMainWindow", "Turn the selected pages a quarter turn clockwise")},
        {"RotateCounterClockwise", "rotate-counterclockwise",
         QT_TRANSLATE_NOOP("KFolioMainWindow",
                           "Turn the selected pages a quarter turn counter-clockwise")},
        {"Extract", "pages-extract",
         QT_TRANSLATE_NOOP("KFolioMainWindow", "Save the selected pages as a new PDF file")},
        {"Duplicate", "pages-duplicate",
         QT_TRANSLATE_NOOP("KFolioMainWindow", "Insert a copy of each selected page after it")},
        {"NewWindow", "window-new", QT_TRANSLATE_NOOP("KFolioMainWindow", "Open another window")},
        {"ZoomIn", "zoom-in", QT_TRANSLATE_NOOP("KFolioMainWindow", "Show the pages larger")},
        {"ZoomOut", "zoom-out", QT_TRANSLATE_NOOP("KFolioMainWindow", "Show the pages smaller")},
        {"FitWidth", "zoom-fit-width",
         QT_TRANSLATE_NOOP("KFolioMainWindow", "Zoom so that a page fills the width of the view")},
        {"FitPage", "zoom-fit-page",
         QT_TRANSLATE_NOOP("KFolioMainWindow", "Zoom so that a whole page fits the view")},
        {"ActualSize", "zoom-original",
         QT_TRANSLATE_NOOP("KFolioMainWindow", "Show the pages at their printed size")},
        // Other spellings of the same commands.
        {"OpenRecent", "document-open-recent", nullptr},
        {"CutPages", "pages-cut", nullptr},
        {"PastePages", "pages-paste", nullptr},
        {"RotateRight", "rotate-clockwise", nullptr},
        {"RotateCw", "rotate-clockwise", nullptr},
        {"RotateLeft", "rotate-counterclockwise", nullptr},
        {"RotateCcw", "rotate-counterclockwise", nullptr},
        {"RotateCounterclockwise", "rotate-counterclockwise", nullptr},
        {"ExtractPages", "pages-extract", nullptr},
        {"DuplicatePages", "pages-duplicate", nullptr},
        {"ZoomFitWidth", "zoom-fit-width", nullptr},
        {"ZoomFitPage", "zoom-fit-page", nullptr},
    }};
    return table;
}

// "FolioThumbActionDelete" -> "Delete"; "FolioActionDeleteShortcut" -> "Delete".
QString commandOf(const QString& spyName)
{
    // No prefix is the start of another, so their order does not matter. A name with none of them
    // gives an empty command. "FolioMenuRecent" gives "Recent", which is how a submenu gets its
    // icon.
    static const char* const prefixes[] = {"FolioThumbAction", "FolioFloatAction", "FolioAction",
                                           "FolioMenu"};
    QString command;
    for (const char* prefix : prefixes) {
        if (spyName.startsWith(QLatin1String(prefix))) {
            command = spyName.mid(int(qstrlen(prefix)));
            break;
        }
    }
    // The 8 is the length of "Shortcut". The key-only actions get the same look as the menu
    // entries they belong to.
    if (command.endsWith(QLatin1String("Shortcut")))
        command.chop(8);
    return command;
}

// The match is exact and minds the case, which is why "RotateCounterClockwise" and
// "RotateCounterclockwise" have a row each. "FolioMenuFile" gives "File", which has no row, and so
// null.
const CommandLook* lookOf(const QString& spyName)
{
    const QString command = commandOf(spyName);
    if (command.isEmpty())
        return nullptr;
    for (const CommandLook& look : looks())
        if (command == QLatin1String(look.command))
            return &look;
    return nullptr;
}

// For "CutPages" the row has no text, but its icon "pages-cut" is also that of "Cut", whose
// description is returned. Null in gives null out, so the result of lookOf() can be passed
// straight in.
const char* descriptionOf(const CommandLook* look)
{
    if (!look)
        return nullptr;
    if (look->description)
        return look->description;
    // An other spelling: the first row with its icon says what it does.
    for (const CommandLook& row : looks())
        if (qstrcmp(row.icon, look->icon) == 0 && row.description)
            return row.description;
    return nullptr;
}

// An icon already set stays, while the status tip and tool tip are replaced. The shortcut must be
// set before this runs, because the tool tip spells it out.
void decorate(QAction* action, const QString& spyName)
{
    const CommandLook* look = lookOf(spyName);
    if (!look)
        return;
    if (action->icon().isNull())
        action->setIcon(KFolioIcons::icon(QLatin1String(look->icon)));
    const char* text = descriptionOf(look);
    if (!text)
        return;
    const QString description = QCoreApplication::translate("KFolioMainWindow", text);
    action->setStatusTip(description);
    // shortcut() is the first of an action's keys. Zoom In has two and names only Ctrl and plus.
    const QString keys = action->shortcut().toString(QKeySequence::NativeText);
    action->setToolTip(keys.isEmpty() ? description
                                      : QCoreApplication::translate("KFolioMainWindow", "%1 (%2)",
                                                                    "a tool tip: what the command "
                                                                    "does (its keys)")
                                            .arg(description, keys));
}

} // namespace

namespace KFolioIcons {

QIcon icon(const QString& name)
{
    registerIconResources();
    // Keeps the SVG text by name for the life of the process. A name without a file is kept as an
    // empty text, so it is looked up once and gives a null icon from then on.
    static QHash<QString, QByteArray> loaded;
    auto it = loaded.find(name);
    if (it == loaded.end()) {
        QFile file(QStringLiteral(":/folio/icons/%1.svg").arg(name));
        it = loaded.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    if (it->isEmpty())
        return QIcon();
    // The QIcon takes ownership of the engine.
    return QIcon(new KFolioSvgIconEngine(name, *it));
}

QStringList names()
{
    QStringList all;
    // Several commands share an icon, so each name is taken once, in the order of its first row.
    for (const CommandLook& look : looks())
        if (!all.contains(QLatin1String(look.icon)))
            all << QLatin1String(look.icon);
    return all;
}

QString nameForAction(const QString& spyName)
{
    const CommandLook* look = lookOf(spyName);
    return look ? QLatin1String(look->icon) : QString();
}

QString descriptionForAction(const QString& spyName)
{
    const char* text = descriptionOf(lookOf(spyName));
    return text ? QCoreApplication::translate("KFolioMainWindow", text) : QString();
}

void decorateActions(QWidget* window)
{
    // The search goes through all levels below the window, so actions owned by toolbars are found
    // too. An action without the property has an empty name and is passed over. Actions made after
    // this call are not decorated.
    for (QAction* action : window->findChildren<QAction*>())
        decorate(action, action->property("qtspyName").toString());
    // A submenu's entry is named by its menu.
    for (QMenu* menu : window->findChildren<QMenu*>())
        decorate(menu->menuAction(), menu->property("qtspyName").toString());
}

} // namespace KFolioIcons
