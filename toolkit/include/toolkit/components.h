#pragma once

// The small component library the window is written against: an application
// object, forms, text labels and push buttons. One backend implements it per
// platform (toolkit/qt, toolkit/win32); nothing here names a backend type.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

// A colour: either plain red, green and blue components or one of the
// system's named colours, which the backend resolves.
struct TColor {
    enum class Kind : std::uint8_t { Rgb, ButtonFace, WindowText };

    Kind kind = Kind::Rgb;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    static constexpr TColor Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return {Kind::Rgb, r, g, b};
    }
    friend constexpr bool operator==(TColor, TColor) = default;
};

inline constexpr TColor clBtnFace{TColor::Kind::ButtonFace};
inline constexpr TColor clWindowText{TColor::Kind::WindowText};

inline constexpr int DEFAULT_CHARSET = 1;

// A font as a design-time description stores it. A negative height is the
// character height in pixels at the description's pixels per inch.
struct TFontDescription {
    std::string_view name;
    int height = 0;
    int charset = 0;
    TColor color;
};

// The design-time description of a form, loaded when the form is constructed.
// It keeps every value the designer stored; loading uses what a user can see.
// Each description's members all have a value, as a designer's omitted ones do.
struct TFormDescription {
    int left = 0; // not used: the system chooses where a window opens
    int top = 0;
    std::string_view caption;
    int clientWidth = 0;
    int clientHeight = 0;
    TColor color;
    TFontDescription font;
    bool oldCreateOrder = false; // only false is built: OnCreate fires after construction
    int pixelsPerInch = 0;       // the font height is scaled from this to the screen's
    int textHeight = 0;          // the designer's measure of its font; not used
};

// The design-time description of a button on a form.
struct TButtonDescription {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::string_view caption;
    int tabOrder = 0; // not used: controls take the focus in the order they are created
};

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// Owns the components created with it as owner and destroys them, newest first,
// when it is destroyed.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;

    TComponent* Owner() const { return owner_; }

    // Creates a T owned by owner and returns it; owner keeps it alive.
    template <class T, class... Args> static T& Create(TComponent& owner, Args&&... args) {
        auto component = std::make_unique<T>(&owner, std::forward<Args>(args)...);
        T& created = *component;
        owner.components_.push_back(std::move(component));
        return created;
    }

protected:
    void DestroyComponents();

private:
    TComponent* owner_;
    std::vector<std::unique_ptr<TComponent>> components_;
};

class TForm;

// A text label that sizes itself to its caption and takes its form's font and
// background; it reacts to neither mouse nor keyboard. It is a graphic
// control: its form paints it, beneath the form's windowed controls.
class TLabel : public TComponent {
public:
    explicit TLabel(TComponent* AOwner);
    ~TLabel() override;

    void SetParent(TForm& parent);
    void SetLeft(int left);
    void SetTop(int top);
    void SetCaption(std::string_view caption);
    // What assistive technology reads for the label; nothing that is seen.
    void SetAccessibleName(std::string_view name);
    // Changes only the colour of the label's font.
    void SetFontColor(TColor color);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// A push button that takes the keyboard focus; Space and Enter click it.
class TButton : public TComponent {
public:
    // Placed on parent as the description says.
    TButton(TComponent* AOwner, TForm& parent, const TButtonDescription& description);
    ~TButton() override;

    void SetLeft(int left);
    void SetTop(int top);
    void SetWidth(int width);
    void SetHeight(int height);
    void SetCaption(std::string_view caption);
    // What assistive technology reads for the button besides its caption: what
    // a screen reader speaks while the button has the focus. Told once the
    // event handler that set it has run.
    void SetAccessibleDescription(std::string_view description);

    TNotifyEvent OnClick;

    struct Impl;
    Impl& Backend() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// A top-level window, constructed hidden from its design-time description.
class TForm : public TComponent {
public:
    TForm(TComponent* AOwner, const TFormDescription& description);
    ~TForm() override;

    void SetCaption(std::string_view caption);
    std::string Caption() const;
    void SetClientWidth(int width);
    void SetClientHeight(int height);
    int ClientWidth() const;
    int ClientHeight() const;
    // Shows the window, activates it and gives the first control the focus.
    void Show();

    // Fires OnCreate; called once the whole construction is done.
    void AfterConstruction();

    TNotifyEvent OnCreate;

    struct Impl;
    Impl& Backend() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// The program's application object.
class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    // Starts the backend. Where no window can be shown at all, it says so in
    // one line and ends the program with a non-zero exit code.
    void Initialize();
    // The main form carries the taskbar entry rather than a hidden window.
    void SetMainFormOnTaskBar(bool onTaskBar);

    // Creates a T owned by the application, stores it in reference, then fires
    // its OnCreate; the first form created becomes the main form.
    template <class T> void CreateForm(T*& reference) {
        T& form = Create<T>(*this);
        reference = &form;
        if (mainForm_ == nullptr) {
            mainForm_ = &form;
        }
        form.AfterConstruction();
    }

    TForm* MainForm() const { return mainForm_; }

    // Shows the main form and dispatches messages until it is closed, then
    // finalizes the application; returns the message loop's exit code, which
    // is not 0 where the platform ended it for a fault (a display that broke).
    int Run();

    // Destroys every form and stops the backend, before static destruction
    // begins, while the backend's own state is still alive.
    void Finalize();

    struct Impl;
    Impl& Backend() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
    TForm* mainForm_ = nullptr;
};

TApplication& Application();

// The language the user reads, as the platform names it: a locale such as
// "pl_PL.UTF-8" or a language tag such as "pl-PL"; empty when none is set.
std::string UserLocale();

} // namespace vcl
