"""Paths as the Windows programs under Wine name them."""

import os


def windows_path(path):
    """Where Wine's Z: drive shows a Unix path."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")
