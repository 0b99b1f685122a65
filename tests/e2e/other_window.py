"""Another accessible program's window for the screen reader's checks: a GTK 3
window titled "Other" with one focused button, which a screen reader presents
whenever the window becomes active (GTK's windows register on the
accessibility bus as they start). Runs until it is closed or killed."""

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402  (the version is chosen first)


def main():
    window = Gtk.Window(title="Other")
    window.set_default_size(240, 80)
    button = Gtk.Button(label="Other button")
    window.add(button)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    button.grab_focus()
    Gtk.main()


if __name__ == "__main__":
    main()
