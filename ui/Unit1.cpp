#include "Unit1.h"

#include "Unit1_dfm.h"
#include "duel/duel_roll.h"
#include "marker_label.h"

#include <cstddef>
#include <string>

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

// Every marker of the board is a TMarkerLabel: the window created them all.
duel::SideStates StatesOf(const duel::MarkerArray& markers) {
    duel::SideStates states{};
    for (std::size_t i = 0; i < markers.size(); ++i) {
        states[i] = static_cast<const TMarkerLabel*>(markers[i])->State();
    }
    return states;
}

// The outcome in words, where a screen reader finds it: on the button that
// holds the focus. The window carries none, so that opening it speaks the
// outcome once.
void DescribeOutcome() {
    Form1->Button1->SetAccessibleDescription(duel::DescribeOutcome(
        {StatesOf(duel::UpperMarkers), StatesOf(duel::LowerMarkers)}, ReaderLanguage()));
}

} // namespace

TForm1::TForm1(vcl::TComponent* AOwner)
    : vcl::TForm(AOwner, kForm1Description)
    , Button1(&Create<vcl::TButton>(*this, *this, kButton1Description)) {
    OnCreate = [this](vcl::TObject* Sender) { FormCreate(Sender); };
    Button1->OnClick = [this](vcl::TObject* Sender) { Button1Click(Sender); };
}

// An event handler is a member of its form, as the designer declares it.
// cppcheck-suppress functionStatic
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
    DescribeOutcome();
}

// cppcheck-suppress functionStatic
void TForm1::Button1Click(vcl::TObject*) {
    duel::ProgramRandom().ReseedFromClock();
    duel::ResetBoard();
    duel::RollDuel();
    DescribeOutcome();
}
