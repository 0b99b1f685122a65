#include "window_board.h"

#include "board_picture.h"

#include <QApplication>

#include <algorithm>

namespace {

using duel::MarkerSide;

std::size_t Slot(MarkerSide side, int g, int p) {
    return (side == MarkerSide::Upper ? 0 : duel::kMarkersPerSide) + duel::MarkerIndex(g, p);
}

duel::Colour ToColour(const QColor& colour) {
    return {static_cast<std::uint8_t>(colour.red()), static_cast<std::uint8_t>(colour.green()),
            static_cast<std::uint8_t>(colour.blue())};
}

QLabel* OnlyLabelAt(const QWidget& window, QPoint place) {
    QLabel* found = nullptr;
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->pos() == place) {
            if (found != nullptr) {
                return nullptr;
            }
            found = label;
        }
    }
    return found;
}

} // namespace

QWidget* WindowBoard::FindWindow() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    const auto duel = std::find_if(windows.begin(), windows.end(), [](const QWidget* window) {
        return window->isVisible() && window->windowTitle() == QLatin1String("Duel");
    });
    return duel == windows.end() ? nullptr : *duel;
}

WindowBoard::WindowBoard(QWidget* window)
    : window_(window) {
    const auto buttons = window->findChildren<QPushButton*>();
    if (buttons.size() == 1) {
        button_ = buttons.front();
    }
    for (const MarkerSide side : {MarkerSide::Upper, MarkerSide::Lower}) {
        for (int g = 0; g < duel::kGroupsPerSide; ++g) {
            for (int p = 0; p < duel::kMarkersPerGroup; ++p) {
                const duel::MarkerPoint origin = duel::MarkerOrigin(side, g, p);
                markers_[Slot(side, g, p)] = OnlyLabelAt(*window, {origin.left, origin.top});
            }
        }
    }
}

QLabel* WindowBoard::Marker(MarkerSide side, int g, int p) const {
    return markers_[Slot(side, g, p)];
}

std::string WindowBoard::Picture() const {
    std::string cells;
    for (std::size_t i = 0; i < markers_.size(); ++i) {
        const QLabel* label = markers_[i];
        const duel::Colour start = i < duel::kMarkersPerSide ? duel::clBlue : duel::clGreen;
        cells += label == nullptr
                     ? '!'
                     : PictureCell(label->text().toStdString(),
                                   ToColour(label->palette().color(QPalette::WindowText)), start);
    }
    return PictureOf(cells);
}
