#include "platform/DesignLook.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QStyleFactory>
#include <QTabBar>

#include <algorithm>
#include <vector>

namespace {

const QString DesignFace = QStringLiteral("Liberation Sans");
const QString DesignFixedFace = QStringLiteral("Liberation Mono");
constexpr int DesignPixels = 11;
constexpr int DesignFixedPixels = 13;
// The designs' system leaves 6 pixels on either side of a tab's caption.
constexpr int TabPadding = 6;
// The most room left between a grown control and the edge of its panel.
constexpr int PanelInset = 8;
// Between a button's glyph and its caption, as the styles draw them.
constexpr int GlyphGap = 4;

QFont Face(const QString& preferred, QFontDatabase::SystemFont fallback, QFont::StyleHint hint, int pixels)
{
    // The installed families themselves: an alias that fontconfig resolves to another face does not count.
    const bool installed = QFontDatabase::families().contains(preferred, Qt::CaseInsensitive);
    QFont font = installed ? QFont(preferred) : QFontDatabase::systemFont(fallback);
    font.setStyleHint(hint);
    font.setPixelSize(pixels);
    return font;
}

class TDesignTabStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_TabBarTabHSpace)
            return 2 * TabPadding;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// The size a control needs to show its text whole; invalid for a control without text.
QSize TextNeed(const QWidget& control)
{
    if (const auto* label = qobject_cast<const QLabel*>(&control)) {
        if (label->text().isEmpty())
            return {};
        if (label->wordWrap()) {
            // Wide enough for its longest word, as tall as its lines then are.
            const int width = std::max(label->width(), label->minimumSizeHint().width());
            return {width, label->heightForWidth(width)};
        }
        return label->sizeHint();
    }
    if (const auto* button = qobject_cast<const QPushButton*>(&control)) {
        const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
        QSize need = text;
        if (!button->icon().isNull())
            need = QSize(text.width() + GlyphGap + button->iconSize().width(),
                         std::max(text.height(), button->iconSize().height()));
        const QStyle* style = button->style();
        int margins = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button)
                      + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        if (button->isDefault() || button->autoDefault())
            margins += 2 * style->pixelMetric(QStyle::PM_ButtonDefaultIndicator, nullptr, button);
        return need + QSize(margins, margins);
    }
    return {};
}

} // namespace

QFont DesignFont()
{
    return Face(DesignFace, QFontDatabase::GeneralFont, QFont::SansSerif, DesignPixels);
}

QFont DesignFixedFont()
{
    return Face(DesignFixedFace, QFontDatabase::FixedFont, QFont::TypeWriter, DesignFixedPixels);
}

void ApplyDesignLook(QWidget& window)
{
    // Popup menus are windows of their own: they take the font only when asked to.
    for (QMenu* menu : window.findChildren<QMenu*>())
        menu->setAttribute(Qt::WA_WindowPropagation);
    window.setFont(DesignFont());
    for (QTabBar* bar : window.findChildren<QTabBar*>()) {
        auto* style = new TDesignTabStyle(QStyleFactory::create(QApplication::style()->name()));
        style->setParent(&window); // outlives the bar
        bar->setStyle(style);
    }
}

QSize GrowToTexts(QWidget& panel, QSize room)
{
    // From the top down, so that a control that grows taller moves those below it down.
    std::vector<QWidget*> controls;
    const QLayout* layout = panel.layout();
    for (QWidget* control : panel.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!control->isWindow() && !(layout && layout->indexOf(control) >= 0))
            controls.push_back(control);
    std::stable_sort(controls.begin(), controls.end(),
                     [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });

    for (size_t i = 0; i < controls.size(); ++i) {
        QWidget* control = controls[i];
        const QSize text = TextNeed(*control);
        if (!text.isValid())
            continue;
        const QRect before = control->geometry();
        QRect place = before;
        place.setSize(place.size().expandedTo(text));
        control->setGeometry(place);
        if (const int taller = place.height() - before.height(); taller > 0) {
            for (size_t j = i + 1; j < controls.size(); ++j) {
                const QRect other = controls[j]->geometry();
                if (other.top() > before.center().y() && other.left() <= place.right() && other.right() >= place.left())
                    controls[j]->move(other.topLeft() + QPoint(0, taller));
            }
        }
    }
    // A control beyond the room widens or lengthens it, keeping an inset up to the one on its
    // other side.
    QSize need = room;
    for (const QWidget* control : controls) {
        const QRect place = control->geometry();
        if (place.right() >= room.width())
            need.setWidth(std::max(need.width(), place.right() + 1 + std::min(place.left(), PanelInset)));
        if (place.bottom() >= room.height())
            need.setHeight(std::max(need.height(), place.bottom() + 1 + std::min(place.top(), PanelInset)));
    }
    return need;
}

void CentreWindow(QWidget& window, const QRect& area)
{
    QRect frame = window.frameGeometry();
    frame.moveCenter(area.center());
    if (const QScreen* screen = window.screen()) {
        const QRect desk = screen->availableGeometry();
        frame.moveLeft(std::max(desk.left(), std::min(frame.left(), desk.right() + 1 - frame.width())));
        frame.moveTop(std::max(desk.top(), std::min(frame.top(), desk.bottom() + 1 - frame.height())));
    }
    window.move(frame.topLeft());
}
