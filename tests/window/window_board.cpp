/*
 * Reads the Duel window back into text that tests can compare. The constructor finds each marker
 * once, by its scaled design position in the accessible tree, and keeps the interface pointer in
 * an array with the upper side first. Picture then grabs the window, asks each marker for its
 * present rectangle, and judges shape and colour from the pixels inside it. Colours are judged by
 * how far one channel stands out, not by equality, so smoothed letter edges do no harm. The window
 * must outlive the WindowBoard, which keeps plain pointers into it.
 */
#include "window_board.h"

#include "board_picture.h"
#include "scale.h"

#include <QAccessible>
#include <QApplication>
#include <QScreen>

#include <algorithm>

namespace {

using duel::MarkerSide;

// The lower side starts at kMarkersPerSide. Picture relies on this split to choose a marker's
// starting colour from its slot.
std::size_t Slot(MarkerSide side, int g, int p) {
    return (side == MarkerSide::Upper ? 0 : duel::kMarkersPerSide) + duel::MarkerIndex(g, p);
}

int Chroma(QRgb pixel) {
    const int strongest = std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
    const int weakest = std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)});
    return strongest - weakest;
}

// Ink is a pixel of a saturated colour, as the markers' colours are.
bool IsInk(QRgb pixel) {
    // A grey has chroma 0 and pure blue 255; a faint edge pixel under 80 does not count as part of
    // the letter.
    return Chroma(pixel) >= 80;
}

// HSV saturation, 0 to 255.
int Saturation(QRgb pixel) {
    const int strongest = std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
    // Black would divide by zero. Dividing by the strongest channel makes a dark green (0, 128, 0)
    // score the full 255, where its chroma is only 128.
    return strongest == 0 ? 0 : 255 * Chroma(pixel) / strongest;
}

duel::Colour NamedColour(char hue) {
    switch (hue) {
    case 'r':
        return duel::clRed;
    case 'g':
        return duel::clGreen;
    case 'b':
        return duel::clBlue;
    default:
        return {0, 0, 0};
    }
}

QRect InWindow(const QWidget& window, const QRect& global) {
    return {window.mapFromGlobal(global.topLeft()), global.size()};
}

QAccessibleInterface* OnlyStaticTextAt(QWidget& window, QPoint place) {
    QAccessibleInterface* form = QAccessible::queryAccessibleInterface(&window);
    QAccessibleInterface* found = nullptr;
    for (int i = 0; i < form->childCount(); ++i) {
        QAccessibleInterface* child = form->child(i);
        if (child != nullptr && child->role() == QAccessible::StaticText &&
            InWindow(window, child->rect()).topLeft() == place) {
            // A second match makes the marker count as missing, so labels stacked on one place are
            // noticed.
            if (found != nullptr) {
                return nullptr;
            }
            found = child;
        }
    }
    return found;
}

} // namespace

// A channel must beat two thirds of the sum of the other two by a margin. For a grey of level v
// that sum gives 4v/3, more than v itself, so greys end as '-'.
char Hue(QRgb pixel) {
    const int r = qRed(pixel);
    const int g = qGreen(pixel);
    const int b = qBlue(pixel);
    if (r > 2 * (g + b) / 3 + 60) {
        return 'r';
    }
    // The smaller margin lets darker greens through: (40, 100, 40) needs more than 53 + 40 = 93
    // and passes, but would fail with 60.
    if (g > 2 * (r + b) / 3 + 40) {
        return 'g';
    }
    if (b > 2 * (r + g) / 3 + 60) {
        return 'b';
    }
    return '-';
}

char SeenHue(const QImage& image, const QRect& marker) {
    // Clipping keeps pixel reads inside the image. A marker wholly outside it leaves an empty
    // rectangle, and the result stays '-'.
    const QRect rect = marker & image.rect();
    int bestSaturation = -1;
    char hue = '-';
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (Saturation(pixel) > bestSaturation) {
                bestSaturation = Saturation(pixel);
                hue = Hue(pixel);
            }
        }
    }
    return hue;
}

std::string WindowBoard::SeenGlyph(const QImage& image, const QRect& marker) {
    const QRect rect = marker & image.rect();
    QRect ink;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (IsInk(image.pixel(x, y))) {
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    if (ink.isNull()) {
        return {};
    }
    // The middle of the ink's own box, not of the marker, since a letter need not be centred in
    // its rectangle. Ink from 10 to 16 across has its middle at 13.
    const QPoint middle((ink.left() + ink.right()) / 2, (ink.top() + ink.bottom()) / 2);
    return IsInk(image.pixel(middle)) ? "x" : "o";
}

QWidget* WindowBoard::FindWindow() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    const auto duel = std::find_if(windows.begin(), windows.end(), [](const QWidget* window) {
        return window->isVisible() && window->windowTitle() == QLatin1String("Duel");
    });
    return duel == windows.end() ? nullptr : *duel;
}

WindowBoard::WindowBoard(QWidget* window)
    : window_(window)
    , factor_(vcl::ScaleFactor(window->screen()->logicalDotsPerInchY())) {
    const auto buttons = window->findChildren<QPushButton*>();
    if (buttons.size() == 1) {
        button_ = buttons.front();
    }
    for (const MarkerSide side : {MarkerSide::Upper, MarkerSide::Lower}) {
        for (int g = 0; g < duel::kGroupsPerSide; ++g) {
            for (int p = 0; p < duel::kMarkersPerGroup; ++p) {
                const duel::MarkerPoint origin = duel::MarkerOrigin(side, g, p);
                // Places are compared exactly, so the scaling here must round as the form's own
                // placing does.
                markers_[Slot(side, g, p)] = OnlyStaticTextAt(
                    *window, Scaled(QRect(origin.left, origin.top, 0, 0)).topLeft());
            }
        }
    }
}

QRect WindowBoard::Scaled(const QRect& design) const {
    return {vcl::Scaled(design.x(), factor_), vcl::Scaled(design.y(), factor_),
            vcl::Scaled(design.width(), factor_), vcl::Scaled(design.height(), factor_)};
}

QAccessibleInterface* WindowBoard::Marker(MarkerSide side, int g, int p) const {
    return markers_[Slot(side, g, p)];
}

QRect WindowBoard::MarkerRect(MarkerSide side, int g, int p) const {
    const QAccessibleInterface* marker = Marker(side, g, p);
    return marker == nullptr ? QRect() : InWindow(*window_, marker->rect());
}

std::string WindowBoard::Picture() const {
    // The board lies above the button; leaving the button out keeps it quick.
    const int boardHeight = button_ == nullptr ? window_->height() : button_->y();
    // Cut to the window's own area, because a window made smaller may end above the button's top.
    const QImage image =
        window_->grab(QRect(0, 0, window_->width(), boardHeight) & window_->rect()).toImage();
    std::string cells;
    for (std::size_t i = 0; i < markers_.size(); ++i) {
        const QAccessibleInterface* marker = markers_[i];
        const duel::Colour start = i < duel::kMarkersPerSide ? duel::clBlue : duel::clGreen;
        if (marker == nullptr) {
            cells += '!';
            continue;
        }
        const QRect rect = InWindow(*window_, marker->rect());
        cells += PictureCell(SeenGlyph(image, rect), NamedColour(SeenHue(image, rect)), start);
    }
    return PictureOf(cells);
}
