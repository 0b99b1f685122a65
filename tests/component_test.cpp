// TComponent's ownership: what an owner destroys, and in which order.

#include "toolkit/components.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// A component that writes its name to a shared log when it is destroyed.
class Tracked : public vcl::TComponent {
public:
    // Keeps only a pointer to the log, so the vector must outlive every Tracked; the tests declare
    // it before the owner for that.
    Tracked(vcl::TComponent* AOwner, std::string name, std::vector<std::string>& destroyed)
        : vcl::TComponent(AOwner)
        , name_(std::move(name))
        , destroyed_(&destroyed) {}
    // A derived destructor's body runs before the base class destructor, so an owner logs its name
    // ahead of the components it owns.
    ~Tracked() override { destroyed_->push_back(name_); }
    // A copy would log the same name a second time when it is destroyed.
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;

private:
    std::string name_;
    std::vector<std::string>* destroyed_;
};

TEST(TComponent, OwnerDestroysOwnedComponentsNewestFirst) {
    std::vector<std::string> destroyed;
    {
        // The inner block ends the owner's life before the log is read.
        Tracked owner(nullptr, "owner", destroyed);
        for (const char* name : {"first", "second", "third"}) {
            vcl::TComponent::Create<Tracked>(owner, name, destroyed);
        }
    }
    EXPECT_EQ(destroyed, (std::vector<std::string>{"owner", "third", "second", "first"}));
}

TEST(TComponent, AnOwnedOwnerTakesItsOwnComponentsWithIt) {
    std::vector<std::string> destroyed;
    {
        Tracked owner(nullptr, "owner", destroyed);
        // The returned reference lets this component, itself owned, serve as the owner of the next
        // two.
        auto& older = vcl::TComponent::Create<Tracked>(owner, "older", destroyed);
        vcl::TComponent::Create<Tracked>(older, "older's first", destroyed);
        vcl::TComponent::Create<Tracked>(older, "older's second", destroyed);
        vcl::TComponent::Create<Tracked>(owner, "newer", destroyed);
    }
    // Each subtree is finished before the next sibling: newer goes first, then older logs itself
    // and takes its own two, again newest first.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"owner", "newer", "older", "older's second",
                                                   "older's first"}));
}

TEST(TComponent, CreateMakesTheOwnerTheComponentsOwner) {
    std::vector<std::string> destroyed;
    Tracked owner(nullptr, "owner", destroyed);
    const auto& owned = vcl::TComponent::Create<Tracked>(owner, "owned", destroyed);
    // Compares addresses, so a copy of the owner would not do; a component made with a null owner
    // reports null.
    EXPECT_EQ(owned.Owner(), &owner);
    EXPECT_EQ(owner.Owner(), nullptr);
    EXPECT_TRUE(destroyed.empty()) << "the owner keeps what it owns alive";
}

} // namespace
