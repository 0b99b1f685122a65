#pragma once

// The calls of COM and of the accessibility library that the form's accessible
// objects need, loaded with a screen reader's first question: most runs never
// meet one, and loading these libraries with the program slows every start.
// Each fails as the system's own would where its library cannot be loaded.

#include <windows.h>

#include <oleacc.h>

namespace vcl::ole {

HRESULT CoInitializeEx(void* reserved, DWORD flags);
void CoUninitialize();
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
void VariantInit(VARIANTARG* variant);
HRESULT AccessibleObjectFromWindow(HWND window, DWORD object, REFIID iid, void** out);
HRESULT CreateStdAccessibleObject(HWND window, LONG object, REFIID iid, void** out);
LRESULT LresultFromObject(REFIID iid, WPARAM wParam, IUnknown* object);

} // namespace vcl::ole
