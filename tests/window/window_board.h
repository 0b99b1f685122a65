#pragma once

#include "duel/duel_board.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <array>
#include <string>

// The Duel window as a test sees it: its button and its forty labels, each
// found at the place where its marker must stand.
class WindowBoard {
public:
    // The visible top-level window titled "Duel", or nullptr.
    static QWidget* FindWindow();

    explicit WindowBoard(QWidget* window);

    QWidget* Window() const { return window_; }
    QPushButton* Button() const { return button_; }
    // The one label at the marker's place, or nullptr when none or several are.
    QLabel* Marker(duel::MarkerSide side, int g, int p) const;
    // The board as text (see board_picture.h), '!' where a label is missing.
    std::string Picture() const;

private:
    QWidget* window_;
    QPushButton* button_ = nullptr;
    std::array<QLabel*, 2 * duel::kMarkersPerSide> markers_{};
};
