"""What the Python checks and benchmarks share: a private X server, desktop
session and buses, the program started, found, closed and reaped, its window
read, and the verdict. Imported by name (`from harness.x11_session import
Xvfb`); CTest and the scripts put tests/ on the Python path."""
