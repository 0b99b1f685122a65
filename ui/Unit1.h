#pragma once

#include "toolkit/components.h"

// The program's one window: the duel board and the button that rolls it.
class TForm1 : public vcl::TForm {
public:
    explicit TForm1(vcl::TComponent* AOwner);

    vcl::TButton* Button1;

    void FormCreate(vcl::TObject* Sender);
    void Button1Click(vcl::TObject* Sender);
};

extern TForm1* Form1;
