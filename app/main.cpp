/*
 * Initialises the application, creates Form1 and returns the result of Run as exit code.
 */
#include "Unit1.h"
#include "toolkit/components.h"

int main() {
    vcl::TApplication& application = vcl::Application();
    application.Initialize();
    application.SetMainFormOnTaskBar(true);
    application.CreateForm(Form1);
    return application.Run();
}
