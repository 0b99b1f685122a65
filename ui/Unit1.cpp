#include "Unit1.h"

#include "Unit1_dfm.h"
#include "duel/duel_roll.h"
#include "marker_label.h"

TForm1* Form1 = nullptr;

namespace {

using duel::MarkerSide;

void CreateMarkers(TForm1& form, MarkerSide side, duel::MarkerArray& markers, duel::Colour colour) {
    for (int g = 0; g < duel::kGroupsPerSide; ++g) {
        for (int p = 0; p < duel::kMarkersPerGroup; ++p) {
            auto& label = vcl::TComponent::Create<TMarkerLabel>(form, side, g, p);
            markers[duel::MarkerIndex(g, p)] = &label;
            label.SetParent(form);
            label.SetGlyph(duel::kUncrossedGlyph);
            const duel::MarkerPoint origin = duel::MarkerOrigin(side, g, p);
            label.SetLeft(origin.left);
            label.SetTop(origin.top);
            label.SetColour(colour);
        }
    }
}

} // namespace

TForm1::TForm1(vcl::TComponent* AOwner)
    : vcl::TForm(AOwner, kForm1Description)
    , Button1(&Create<vcl::TButton>(*this, *this, kButton1Description)) {
    OnCreate = [this](vcl::TObject* Sender) { FormCreate(Sender); };
    Button1->OnClick = [this](vcl::TObject* Sender) { Button1Click(Sender); };
}

void TForm1::FormCreate(vcl::TObject*) {
    duel::ProgramRandom().ReseedFromClock();
    Form1->SetCaption("Duel");
    Form1->SetClientWidth(256);
    Form1->SetClientHeight(128);
    CreateMarkers(*Form1, MarkerSide::Upper, duel::UpperMarkers, duel::clBlue);
    CreateMarkers(*Form1, MarkerSide::Lower, duel::LowerMarkers, duel::clGreen);
    Form1->Button1->SetTop(112);
    Form1->Button1->SetLeft(2);
    Form1->Button1->SetWidth(252);
    Form1->Button1->SetHeight(16);
    Form1->Button1->SetCaption("Generuj duel");
    // The labels start as the reset would leave them, so no reset comes first.
    duel::RollDuel();
}

void TForm1::Button1Click(vcl::TObject*) {
    duel::ProgramRandom().ReseedFromClock();
    duel::ResetBoard();
    duel::RollDuel();
}
