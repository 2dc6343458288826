/*
 * Turns a symbol name into a tinted picture in two stages: mask() draws the shape, from the
 * bundled SVG or else the desktop theme, and pixmap() recolours it and keeps the result in the
 * application-wide QPixmapCache. Everything visible goes through pixmap(): paint() fits its result
 * into a rectangle, icon() collects several sizes for buttons, and SymbolView calls paint() from
 * its paint event. An unknown name is no error; it yields a fully transparent picture, so callers
 * that care ask isAvailable() first. QPixmap and its cache tie the drawing to the main thread.
 */
#include "Design/SymbolIcon.h"

#include "Design/Brand.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

namespace velmora::app {

namespace {

// Both names are plain Latin-1 literals, which live as long as the program, so the table can hold
// bare pointers. They are turned into QStrings only on lookup.
struct SymbolSource {
    const char* file;  // bundled icon under :/icons, without ".svg"
    const char* theme; // freedesktop icon name used when the file is missing
};

// The symbol names the screens use, mapped to our icons.
const QHash<QString, SymbolSource>& symbolTable()
{
    // Built once, on the first lookup, and shared by reference afterwards. Several symbols may
    // share one file and still differ in the theme: "gearshape.fill" and "gearshape.2.fill" both
    // draw "gear", but fall back to "preferences-system" and "system-run". The rows are inserted
    // in order, so for a key listed twice the later row wins: "externaldrive.fill" ends up with
    // the file "external-drive", and "square.and.pencil" with "square-pencil". Keep that in mind
    // when moving or editing rows. A new row needs its SVG under :/icons, or it shows the theme's
    // icon instead.
    static const QHash<QString, SymbolSource> table = {
        {QStringLiteral("house.fill"), {"house", "go-home"}},
        {QStringLiteral("folder.fill"), {"folder", "folder"}},
        {QStringLiteral("folder"), {"folder-outline", "folder"}},
        {QStringLiteral("folder.badge.plus"), {"folder-plus", "folder-new"}},
        {QStringLiteral("sparkles"), {"sparkles", "edit-clear"}},
        {QStringLiteral("xmark.app.fill"), {"app-remove", "edit-delete"}},
        {QStringLiteral("envelope.fill"), {"envelope", "mail-message"}},
        {QStringLiteral("power"), {"power", "system-shutdown"}},
        {QStringLiteral("safari.fill"), {"compass", "web-browser"}},
        {QStringLiteral("waveform.path.ecg"), {"waveform", "utilities-system-monitor"}},
        {QStringLiteral("chart.xyaxis.line"), {"chart-line", "utilities-system-monitor"}},
        {QStringLiteral("internaldrive.fill"), {"drive", "drive-harddisk"}},
        {QStringLiteral("externaldrive.badge.exclamationmark"), {"drive-warning", "drive-harddisk"}},
        {QStringLiteral("wifi"), {"wifi", "network-wireless"}},
        {QStringLiteral("bell.badge.fill"), {"bell-badge", "preferences-system-notifications"}},
        {QStringLiteral("chart.bar.doc.horizontal.fill"), {"chart-doc", "x-office-document"}},
        {QStringLiteral("list.bullet.rectangle.fill"), {"list-rect", "view-list"}},
        {QStringLiteral("stethoscope"), {"stethoscope", "help-about"}},
        {QStringLiteral("gearshape"), {"gear", "preferences-system"}},
        {QStringLiteral("gearshape.2.fill"), {"gear", "system-run"}},
        {QStringLiteral("gearshape.fill"), {"gear", "preferences-system"}},
        {QStringLiteral("app.fill"), {"app", "application-x-executable"}},
        {QStringLiteral("moon.fill"), {"moon", "weather-clear-night"}},
        {QStringLiteral("externaldrive.fill"), {"drive", "drive-removable-media"}},
        {QStringLiteral("arrow.down"), {"arrow-down", "go-down"}},
        {QStringLiteral("arrow.up"), {"arrow-up", "go-up"}},
        {QStringLiteral("arrow.down.doc.fill"), {"arrow-down", "document-open"}},
        {QStringLiteral("square.and.pencil"), {"pencil", "document-edit"}},
        {QStringLiteral("keyboard"), {"keyboard", "input-keyboard"}},
        {QStringLiteral("computermouse"), {"mouse", "input-mouse"}},
        {QStringLiteral("rectangle.and.hand.point.up.left"), {"mouse", "input-touchpad"}},
        {QStringLiteral("headphones"), {"headphones", "audio-headphones"}},
        {QStringLiteral("hifispeaker"), {"speaker", "audio-speakers"}},
        {QStringLiteral("battery.25percent"), {"battery-low", "battery-low"}},
        {QStringLiteral("plus"), {"plus", "list-add"}},
        {QStringLiteral("minus.circle"), {"minus-circle", "list-remove"}},
        {QStringLiteral("xmark"), {"xmark", "window-close"}},
        {QStringLiteral("checkmark"), {"checkmark", "object-select"}},
        {QStringLiteral("checkmark.circle.fill"), {"checkmark-circle", "emblem-ok"}},
        {QStringLiteral("exclamationmark.triangle.fill"), {"warning-triangle", "dialog-warning"}},
        {QStringLiteral("xmark.octagon.fill"), {"xmark-octagon", "dialog-error"}},
        {QStringLiteral("info.circle.fill"), {"info-circle", "dialog-information"}},
        {QStringLiteral("info.circle"), {"info-circle", "dialog-information"}},
        {QStringLiteral("questionmark.circle.fill"), {"question-circle", "dialog-question"}},
        {QStringLiteral("pin"), {"pin", "window-pin"}},
        {QStringLiteral("pin.slash"), {"pin-slash", "window-unpin"}},
        {QStringLiteral("macwindow"), {"window", "window-new"}},
        {QStringLiteral("slider.horizontal.3"), {"sliders", "configure"}},
        {QStringLiteral("globe"), {"globe", "applications-internet"}},
        {QStringLiteral("chevron.right"), {"chevron-right", "go-next"}},
        {QStringLiteral("chevron.down"), {"chevron-down", "go-down"}},
        {QStringLiteral("arrow.clockwise"), {"arrow-clockwise", "view-refresh"}},
        {QStringLiteral("exclamationmark.circle.fill"), {"exclamation-circle", "dialog-warning"}},
        {QStringLiteral("thermometer.medium"), {"thermometer", "temperature-normal"}},
        {QStringLiteral("heart.fill"), {"heart", "emblem-favorite"}},
        {QStringLiteral("battery.75percent"), {"battery", "battery-good"}},
        {QStringLiteral("network"), {"network", "network-wired"}},
        {QStringLiteral("bolt.fill"), {"bolt", "system-run"}},
        {QStringLiteral("exclamationmark.bubble.fill"), {"exclamation-bubble", "dialog-warning"}},
        {QStringLiteral("trash.fill"), {"trash", "user-trash"}},
        {QStringLiteral("trash"), {"trash", "user-trash"}},
        {QStringLiteral("sum"), {"sum", "accessories-calculator"}},
        {QStringLiteral("chevron.left"), {"chevron-left", "go-previous"}},
        {QStringLiteral("arrow.right"), {"arrow-right", "go-next"}},
        {QStringLiteral("arrow.uturn.backward"), {"arrow-uturn-backward", "edit-undo"}},
        {QStringLiteral("checkmark.seal.fill"), {"checkmark-seal", "emblem-ok"}},
        {QStringLiteral("lock.shield.fill"), {"lock-shield", "security-high"}},
        {QStringLiteral("folder.fill.badge.person.crop"), {"folder-person", "folder"}},
        {QStringLiteral("hand.raised.fill"), {"hand-raised", "dialog-question"}},
        {QStringLiteral("wifi.slash"), {"wifi-slash", "network-offline"}},
        {QStringLiteral("sparkle"), {"sparkle", "starred"}},
        {QStringLiteral("doc"), {"doc", "text-x-generic"}},
        {QStringLiteral("doc.badge.clock"), {"doc", "text-x-generic"}},
        {QStringLiteral("doc.text"), {"doc", "text-x-generic"}},
        {QStringLiteral("lock.doc"), {"lock", "changes-prevent"}},
        {QStringLiteral("lock.fill"), {"lock", "changes-prevent"}},
        {QStringLiteral("arrow.down.circle.dotted"), {"chevron-down", "folder-download"}},
        {QStringLiteral("shippingbox"), {"box", "package-x-generic"}},
        {QStringLiteral("shippingbox.fill"), {"box", "package-x-generic"}},
        {QStringLiteral("archivebox"), {"box", "package-x-generic"}},
        {QStringLiteral("magnifyingglass"), {"magnifier", "edit-find"}},
        {QStringLiteral("magnifyingglass.circle"), {"magnifier", "edit-find"}},
        {QStringLiteral("doc.text.magnifyingglass"), {"magnifier", "edit-find"}},
        {QStringLiteral("app.badge"), {"window", "application-x-executable"}},
        {QStringLiteral("hammer"), {"gear", "applications-development"}},
        {QStringLiteral("iphone"), {"drive", "phone"}},
        {QStringLiteral("clock.fill"), {"clock", "appointment-soon"}},
        {QStringLiteral("envelope"), {"envelope", "mail-message"}},
        {QStringLiteral("envelope.badge.fill"), {"envelope", "mail-unread"}},
        {QStringLiteral("person.2"), {"person-2", "system-users"}},
        {QStringLiteral("person.2.fill"), {"person-2", "system-users"}},
        {QStringLiteral("newspaper"), {"doc", "x-office-document"}},
        {QStringLiteral("bag"), {"box", "package-x-generic"}},
        {QStringLiteral("bell"), {"bell-badge", "preferences-system-notifications"}},
        {QStringLiteral("eye"), {"eye", "document-preview"}},
        {QStringLiteral("star.fill"), {"star", "starred"}},
        {QStringLiteral("key"), {"key", "dialog-password"}},
        {QStringLiteral("exclamationmark.triangle"), {"warning-triangle", "dialog-warning"}},
        {QStringLiteral("xmark.octagon"), {"xmark-octagon", "dialog-error"}},
        {QStringLiteral("xmark.bin.fill"), {"trash", "user-trash-full"}},
        {QStringLiteral("cpu"), {"cpu", "cpu"}},
        {QStringLiteral("cube.transparent"), {"cube", "video-display"}},
        {QStringLiteral("memorychip"), {"memorychip", "media-flash"}},
        {QStringLiteral("internaldrive"), {"drive", "drive-harddisk"}},
        {QStringLiteral("dot.radiowaves.left.and.right"), {"radiowaves", "bluetooth"}},
        {QStringLiteral("clock"), {"clock", "preferences-system-time"}},
        {QStringLiteral("circle"), {"circle", "checkbox"}},
        {QStringLiteral("play.fill"), {"play", "media-playback-start"}},
        {QStringLiteral("pause.fill"), {"pause", "media-playback-pause"}},
        {QStringLiteral("pause.circle"), {"pause-circle", "media-playback-pause"}},
        {QStringLiteral("tray.and.arrow.down.fill"), {"tray-down", "document-save"}},
        {QStringLiteral("list.bullet.indent"), {"list-rect", "view-list"}},
        {QStringLiteral("folder.badge.questionmark"), {"folder", "folder"}},
        {QStringLiteral("checkmark.seal"), {"checkmark-seal", "emblem-ok"}},
        {QStringLiteral("externaldrive.fill"), {"external-drive", "drive-removable-media"}},
        {QStringLiteral("square.and.pencil"), {"square-pencil", "document-edit"}},
        {QStringLiteral("square.stack.3d.up.fill"), {"layers", "view-list-details"}},
        {QStringLiteral("bolt.slash.fill"), {"bolt-slash", "battery-missing"}},
        {QStringLiteral("lightbulb.fill"), {"lightbulb", "dialog-information"}},
        {QStringLiteral("exclamationmark.octagon.fill"), {"exclamation-octagon", "dialog-error"}},
        {QStringLiteral("bell.slash.fill"), {"bell-slash", "notifications-disabled"}},
        {QStringLiteral("heart.text.square"), {"heart-text-square", "emblem-favorite"}},
        {QStringLiteral("heart.text.square.fill"), {"heart-text-square", "emblem-favorite"}},
        {QStringLiteral("battery.25"), {"battery-low", "battery-low"}},
        {QStringLiteral("chart.line.uptrend.xyaxis"), {"chart-line", "utilities-system-monitor"}},
        {QStringLiteral("xmark.circle.fill"), {"xmark", "window-close"}},
        // network screen
        {QStringLiteral("arrow.down.circle.fill"), {"arrow-down-circle", "go-down"}},
        {QStringLiteral("arrow.up.circle.fill"), {"arrow-up-circle", "go-up"}},
        {QStringLiteral("speedometer"), {"speedometer", "utilities-system-monitor"}},
        {QStringLiteral("timer"), {"timer", "chronometer"}},
        {QStringLiteral("waveform"), {"waveform", "audio-x-generic"}},
        {QStringLiteral("point.3.connected.trianglepath.dotted"), {"point-3-connected", "network-workgroup"}},
        {QStringLiteral("cable.connector"), {"cable-connector", "network-wired"}},
        {QStringLiteral("antenna.radiowaves.left.and.right"), {"radiowaves", "network-cellular"}},
        {QStringLiteral("lock.shield"), {"lock-shield", "security-high"}},
    };
    return table;
}

// Looks up only the theme half of the row. The result is null for a symbol that is not in the
// table, and callers test for that rather than for an error.
QIcon themeIcon(const QString& symbol)
{
    const auto it = symbolTable().constFind(symbol);
    if (it == symbolTable().constEnd())
        return {};
    return QIcon::fromTheme(QString::fromLatin1(it->theme));
}

// The symbol's shape as an alpha mask of `pixels` square.
QImage mask(const QString& symbol, int pixels)
{
    // The caller passes at least 1 for `pixels`; a zero size would give a null image that no
    // painter can draw on.
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory. Clearing it makes the area around the shape
    // transparent, and it is also what is returned when neither source can draw the symbol.
    image.fill(Qt::transparent);
    const QString path = SymbolIcon::resourcePath(symbol);
    if (!path.isEmpty()) {
        // Drawn pixmaps are cached, so each file is rarely parsed more than once.
        QSvgRenderer renderer(path);
        // A file that exists but does not parse as SVG is not drawn; control falls through to the
        // theme icon below, with the image still untouched.
        if (renderer.isValid()) {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            // The drawing is stretched to fill the whole square, so an SVG whose view box is not
            // square would come out distorted.
            renderer.render(&painter, QRectF(0, 0, pixels, pixels));
            return image;
        }
    }
    // Theme icons may have several colours. Only their alpha survives the tinting in pixmap(), so
    // they show as one-colour silhouettes like the bundled ones.
    const QIcon fallback = themeIcon(symbol);
    if (!fallback.isNull()) {
        QPainter painter(&image);
        fallback.paint(&painter, QRect(0, 0, pixels, pixels));
    }
    return image;
}

} // namespace

namespace SymbolIcon {

// Two things give an empty path: a name missing from the table, and a row whose file is not among
// the resources. For "folder.badge.plus" the row says "folder-plus", so the path tried is
// ":/icons/folder-plus.svg".
QString resourcePath(const QString& symbol)
{
    const auto it = symbolTable().constFind(symbol);
    if (it == symbolTable().constEnd())
        return {};
    const QString path = QStringLiteral(":/icons/%1.svg").arg(QString::fromLatin1(it->file));
    // The existence test lets a row name an icon that is not bundled; mask() and isAvailable()
    // then move on to the theme.
    return QFile::exists(path) ? path : QString();
}

// Follows the same order as mask(), bundled file first and theme second, but draws nothing. It
// checks that the file exists, not that it parses.
bool isAvailable(const QString& symbol)
{
    return !resourcePath(symbol).isEmpty() || !themeIcon(symbol).isNull();
}

QPixmap pixmap(const QString& symbol, int size, const QColor& tint, qreal devicePixelRatio)
{
    // Works in device pixels so that the picture stays sharp on scaled screens: size 16 at ratio
    // 1.5 gives 24, and size 22 at 1.25 gives 27.5, rounded to 28. The lower bound of 1 keeps the
    // image valid for a size of zero.
    const int pixels = std::max(1, qRound(size * devicePixelRatio));
    // The cache is shared by the whole application, hence the "symbol:" prefix. The tint goes in
    // as hexadecimal with its alpha first, so the same colour at another opacity gets its own
    // entry: "folder" at 24 pixels in opaque red is "symbol:folder:24:ffff0000".
    const QString key = QStringLiteral("symbol:%1:%2:%3").arg(symbol).arg(pixels).arg(tint.rgba(), 8, 16);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;

    QImage image = mask(symbol, pixels);
    {
        // SourceIn keeps the alpha already in the image and replaces its colour with the tint.
        // Where the mask is half covered, an opaque tint ends up half transparent, which preserves
        // the smooth edges; a translucent tint thins the whole shape further.
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), tint);
    }
    // The block above has ended its painter by now, so the image is complete and no longer being
    // painted on when it is converted.
    QPixmap result = QPixmap::fromImage(image);
    // Tells Qt how many pixels make one logical unit: 24 pixels at ratio 1.5 lay out as 16.
    result.setDevicePixelRatio(devicePixelRatio);
    // The cache may drop entries when it is full. That costs only a redraw, since the picture can
    // be rebuilt from the arguments.
    QPixmapCache::insert(key, result);
    return result;
}

void paint(QPainter& painter, const QRectF& rect, const QString& symbol, const QColor& tint)
{
    // The shorter side decides the size, and the square is centred in the rest. A rectangle of 40
    // by 20 at the origin gives side 20 and centre (20, 10), so the symbol covers x from 10 to 30
    // and the full height.
    const qreal side = std::min(rect.width(), rect.height());
    // An empty or negative rectangle draws nothing; without this, pixmap() would still make and
    // cache a one-pixel picture.
    if (side <= 0)
        return;
    const QRectF square(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    // A painter that is not active has no device, and the ratio then falls back to 1.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Rounding up means a fractional side is drawn slightly too large and scaled down, never up
    // from too few pixels: 20.5 asks for 21.
    const QPixmap image = pixmap(symbol, qCeil(side), tint, ratio);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The source rectangle is given in the pixmap's own pixels, so the whole picture is mapped
    // onto the square whatever its pixel ratio.
    painter.drawPixmap(square, image, QRectF(image.rect()));
    painter.restore();
}

// Draws everything up front for the given tint, so a change of colour scheme needs a new icon. A
// symbol that cannot be drawn still gives a non-null icon, made of transparent pixmaps; use
// isAvailable() to tell.
QIcon icon(const QString& symbol, const QColor& tint)
{
    QIcon result;
    // Each size is drawn from the source separately, so QIcon can choose a close match instead of
    // scaling one picture. The pixmaps are made at pixel ratio 1.
    for (int size : {16, 22, 32, 48}) {
        result.addPixmap(pixmap(symbol, size, tint), QIcon::Normal);
        result.addPixmap(pixmap(symbol, size, withOpacity(tint, 0.4)), QIcon::Disabled);
    }
    return result;
}

} // namespace SymbolIcon

SymbolView::SymbolView(const QString& symbol, int size, QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_size(size)
{
    // Fixes both dimensions, so layouts cannot stretch the symbol. `size` is in logical pixels;
    // the screen's ratio is applied when painting.
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
}

void SymbolView::setSymbol(const QString& symbol)
{
    // Setting the same name again causes no repaint, so callers may call this on every refresh.
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    update();
}

// Passing an invalid QColor removes the tint and returns the symbol to the palette's colour.
void SymbolView::setTint(const QColor& tint)
{
    m_tint = tint;
    update();
}

QSize SymbolView::sizeHint() const
{
    return {m_size, m_size};
}

void SymbolView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The palette is read at each paint rather than stored, so an untinted symbol picks up a
    // palette change on its next repaint. m_tint starts out invalid, which selects this branch by
    // default.
    const QColor tint = m_tint.isValid() ? m_tint : palette().color(QPalette::WindowText);
    SymbolIcon::paint(painter, rect(), m_symbol, tint);
}

} // namespace velmora::app
