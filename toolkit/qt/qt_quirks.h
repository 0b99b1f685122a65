#pragma once

// What rests on a private name, a message's text or one version of Qt, each
// place naming the versions it was read in, so that a new release is checked
// here and an old one dropped here.

#include "desktop.h"

#include <QString>

#include <span>

class QDBusConnection;
class QWidget;

namespace vcl {

// Qt's notices of the widgets and the screen readers that the program drops
// or answers itself.
std::span<const QtNotice> QtNotices();

// Tells assistive technology, where it listens, widget's new description,
// words, so that a screen reader speaks them once, on this Qt and its Orca.
void TellNewDescription(QWidget& widget, const QString& words);

// Where Qt's bridge said a key press was not taken in time: key presses no
// longer wait for the screen readers' registry if it does not answer either.
void CheckKeysReachScreenReaders();

// Once Qt's bridge is on: key presses do not wait for the screen readers'
// registry while a screen reader registers its key listeners.
void WatchScreenReadersRegistering();
// Before Qt starts, while the program has one thread: has Qt hand each event
// to the check that keeps a key press from a registry it must not wait for.
// Qt's table of such calls is read in every thread that delivers events and
// guarded against none: filled later, it was a race that corrupted the heap.
void HookEventDelivery();

// Qt's session bus connection where Qt has opened one, without opening one:
// opened at the end, a connection to a bus that has stopped would wait for
// its Hello without end.
QDBusConnection SessionBusQtOpened();

} // namespace vcl
