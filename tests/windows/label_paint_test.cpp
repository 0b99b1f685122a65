// The form paints its labels itself: a change marks only the label's own
// rectangles for repainting, once the event being handled is done, and a
// click's changes are painted in one pass once the handler has run. Runs under Wine on a private X
// display.

#include "backend.h"
#include "graphic_controls.h"
#include "toolkit/components.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// DEFAULT_CHARSET is windows.h's macro here, of the same value as the toolkit's.
constexpr vcl::TFormDescription kForm{0,
                                      0,
                                      "Form",
                                      256,
                                      128,
                                      vcl::clBtnFace,
                                      {"Tahoma", -11, DEFAULT_CHARSET, vcl::clWindowText},
                                      false,
                                      96,
                                      13};
constexpr vcl::TButtonDescription kButton{2, 112, 252, 16, "Roll", 0};
constexpr vcl::TColor kBlue = vcl::TColor::Rgb(0, 0, 255);
constexpr vcl::TColor kRed = vcl::TColor::Rgb(255, 0, 0);

// Dispatches every message waiting, paints included, until the queue stays
// empty for a while: the window system's own late messages land here too.
void Settle() {
    for (int quiet = 0; quiet < 5; ++quiet) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            quiet = 0;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(20);
    }
}

LRESULT CALLBACK CountPaints(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                             DWORD_PTR paints) {
    if (message == WM_PAINT) {
        ++*reinterpret_cast<int*>(paints);
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

class Region {
public:
    Region()
        : region_(CreateRectRgn(0, 0, 0, 0)) {}
    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;
    ~Region() { DeleteObject(region_); }

    void Add(const vcl::TRect& rect) {
        HRGN part =
            CreateRectRgn(rect.left, rect.top, rect.left + rect.width, rect.top + rect.height);
        CombineRgn(region_, region_, part, RGN_OR);
        DeleteObject(part);
    }
    bool operator==(const Region& other) const { return EqualRgn(region_, other.region_) != FALSE; }
    HRGN Get() const { return region_; }

private:
    HRGN region_;
};

// A shown form with three "o" labels in a row and a button under them, one
// for the whole suite: a window takes Wine a while to show and to destroy.
class LabelPaintTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        form_ = std::make_unique<vcl::TForm>(nullptr, kForm);
        button_ = &vcl::TComponent::Create<vcl::TButton>(*form_, *form_, kButton);
        for (int i = 0; i < 3; ++i) {
            auto& label = vcl::TComponent::Create<vcl::TLabel>(*form_);
            label.SetParent(*form_);
            labels_.push_back(&label);
        }
        form_->Show();
    }
    static void TearDownTestSuite() {
        labels_.clear();
        form_.reset();
    }

    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            labels_[i]->SetCaption("o");
            labels_[i]->SetLeft(8 + 16 * i);
            labels_[i]->SetTop(8);
            labels_[i]->SetFontColor(kBlue);
        }
        button_->OnClick = nullptr;
        Settle();
    }

    static HWND Window() { return form_->Backend().window; }
    static const vcl::TRect& Bounds(int i) { return form_->Backend().graphics.labels[i]->bounds; }

    // Changes reach the paint pass through a posted message, a click's as
    // any other; only that one is dispatched, so nothing is painted yet.
    static void HandChangesToThePaintPass() {
        MSG message;
        while (PeekMessageW(&message, Window(), vcl::kRepaintChanged, vcl::kRepaintChanged,
                            PM_REMOVE)) {
            DispatchMessageW(&message);
        }
    }

    // What the next paint pass will repaint.
    static bool WillRepaint(const Region& expected) {
        Region update;
        GetUpdateRgn(Window(), update.Get(), FALSE);
        return update == expected;
    }

    static inline std::unique_ptr<vcl::TForm> form_;
    static inline vcl::TButton* button_ = nullptr;
    static inline std::vector<vcl::TLabel*> labels_;
};

struct Change {
    const char* name;
    std::function<void(vcl::TLabel&)> apply;
    bool repaints; // where the label was and where it is now
};

class LabelChangeTest : public LabelPaintTest, public ::testing::WithParamInterface<Change> {};

TEST_P(LabelChangeTest, MarksOnlyTheLabelsOwnRectangles) {
    const vcl::TRect before = Bounds(1);
    ValidateRect(Window(), nullptr);
    GetParam().apply(*labels_[1]);
    HandChangesToThePaintPass();
    Region expected;
    if (GetParam().repaints) {
        expected.Add(before);
        expected.Add(Bounds(1));
    }
    EXPECT_TRUE(WillRepaint(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, LabelChangeTest,
    ::testing::Values(Change{"Colour", [](vcl::TLabel& l) { l.SetFontColor(kRed); }, true},
                      Change{"SameColour", [](vcl::TLabel& l) { l.SetFontColor(kBlue); }, false},
                      Change{"Caption", [](vcl::TLabel& l) { l.SetCaption("x"); }, true},
                      Change{"SameCaption", [](vcl::TLabel& l) { l.SetCaption("o"); }, false},
                      Change{"Move", [](vcl::TLabel& l) { l.SetLeft(30); }, true},
                      Change{"Name", [](vcl::TLabel& l) { l.SetAccessibleName("seen by none"); },
                             false}),
    [](const ::testing::TestParamInfo<Change>& change) { return change.param.name; });

// A click handler's changes, its intermediate colours included, are painted
// in one pass after it, and only where they are.
TEST_F(LabelPaintTest, PaintsAClicksChangesOnceAfterTheHandler) {
    int paints = 0;
    SetWindowSubclass(Window(), CountPaints, 1, reinterpret_cast<DWORD_PTR>(&paints));
    ValidateRect(Window(), nullptr);
    const vcl::TRect crossedBefore = Bounds(2);
    int paintsInHandler = -1;
    button_->OnClick = [&](vcl::TObject*) {
        labels_[0]->SetFontColor(kRed);
        labels_[0]->SetFontColor(kBlue);
        labels_[0]->SetFontColor(kRed);
        labels_[2]->SetCaption("x");
        paintsInHandler = paints;
    };

    SendMessageW(GetWindow(Window(), GW_CHILD), BM_CLICK, 0, 0);
    HandChangesToThePaintPass();
    Region expected;
    expected.Add(Bounds(0));
    expected.Add(crossedBefore);
    expected.Add(Bounds(2));
    EXPECT_EQ(paintsInHandler, 0);
    EXPECT_TRUE(WillRepaint(expected));
    Settle();
    EXPECT_EQ(paints, 1);
    RemoveWindowSubclass(Window(), CountPaints, 1);
}

} // namespace
