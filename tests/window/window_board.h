#pragma once

#include "duel/duel_board.h"

#include <QAccessibleInterface>
#include <QImage>
#include <QPushButton>
#include <QRect>
#include <QWidget>

#include <array>
#include <string>

// The Duel window as a person and a screen reader meet it: its button, and its
// forty markers, each found in the window's accessible tree as the one static
// text standing at the marker's place, and read from the window's pixels.
class WindowBoard {
public:
    // The visible top-level window titled "Duel", or nullptr.
    static QWidget* FindWindow();

    explicit WindowBoard(QWidget* window);

    QWidget* Window() const { return window_; }
    QPushButton* Button() const { return button_; }
    // Design pixels to the window's pixels, for the window's screen.
    double Factor() const { return factor_; }
    QRect Scaled(const QRect& design) const;

    // The accessible child at the marker's place, or nullptr when none or
    // several are.
    QAccessibleInterface* Marker(duel::MarkerSide side, int g, int p) const;
    // Its rectangle in the window, as the accessible tree gives it.
    QRect MarkerRect(duel::MarkerSide side, int g, int p) const;
    // The marker's glyph as seen in image: "x" where the ink crosses its own
    // middle, "o" where it rings it, empty without ink.
    static std::string SeenGlyph(const QImage& image, const QRect& marker);
    // The board as text (see board_picture.h) read from the screen now, '!'
    // where a marker is missing from the accessible tree.
    std::string Picture() const;

private:
    QWidget* window_;
    QPushButton* button_ = nullptr;
    double factor_;
    std::array<QAccessibleInterface*, 2 * duel::kMarkersPerSide> markers_{};
};

// Which of the board's colours a pixel shows, or '-' for none of them.
char Hue(QRgb pixel);
// The colour a person sees in a rectangle: that of its most saturated pixel.
char SeenHue(const QImage& image, const QRect& marker);
