// Tests of the transform hierarchy: world positions through rotated and scaled parents (and
// back), lossy scale, sibling order, lookup by relative path, refused cycles, and the activity
// callbacks that follow a change of parent.
#include "engine/core/transform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_test_support.h"
#include "engine/core/scene.h"

namespace engine::coretest {
namespace {

using Strings = std::vector<std::string>;
using TransformTest = CoreTest;

void ExpectNear(Vector3 actual, Vector3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

TEST_F(TransformTest, WorldPositionGoesThroughTheParentsAndBack) {
    struct Level {
        Vector3 position, euler, scale;
    };
    struct Case {
        const char* name;
        std::vector<Level> parents;  // outermost first
        Vector3 local, world;
    };
    const std::vector<Case> cases = {
        {"no parent", {}, {1, 2, 3}, {1, 2, 3}},
        {"translated", {{{10, 0, 0}, {}, {1, 1, 1}}}, {1, 2, 0}, {11, 2, 0}},
        {"rotated a quarter turn", {{{10, 0, 0}, {0, 0, 90}, {1, 1, 1}}}, {1, 0, 0}, {10, 1, 0}},
        {"scaled", {{{0, 0, 0}, {}, {2, 3, 1}}}, {1, 1, 0}, {2, 3, 0}},
        {"scaled then rotated", {{{10, 0, 0}, {0, 0, 90}, {2, 3, 1}}}, {1, 1, 0}, {7, 2, 0}},
        {"two levels",
         {{{10, 0, 0}, {0, 0, 90}, {2, 2, 1}}, {{1, 0, 0}, {0, 0, -90}, {0.5f, 0.5f, 1}}},
         {2, 0, 0},
         {12, 2, 0}},
        {"turned about y", {{{0, 0, 0}, {0, 90, 0}, {1, 1, 1}}}, {1, 0, 0}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transform* parent = nullptr;
        for (const Level& l : c.parents) {
            Transform* t = GameObject::Create("Level", parent)->transform();
            t->SetLocalPosition(l.position);
            t->SetLocalEulerAngles(l.euler);
            t->SetLocalScale(l.scale);
            parent = t;
        }
        Transform* child = GameObject::Create("Child", parent)->transform();
        child->SetLocalPosition(c.local);
        ExpectNear(child->Position(), c.world);

        Transform* placed = GameObject::Create("Placed", parent)->transform();
        placed->SetPosition(c.world);
        ExpectNear(placed->LocalPosition(), c.local);
        ExpectNear(placed->Position(), c.world);
    }
}

// The inverse a parent keeps for children placed in world space goes stale with any change of
// the parent, of an ancestor or of the chain itself; each case changes one thing after the
// inverse was kept and places the child again.
TEST_F(TransformTest, TheKeptInverseFollowsEveryChangeUpTheChain) {
    struct Chain {
        Transform *other, *grand, *parent, *child;
    };
    struct Case {
        const char* name;
        void (*change)(const Chain&);
    };
    const std::vector<Case> cases = {
        {"nothing", [](const Chain&) {}},
        {"parent moved",
         [](const Chain& c) {
             c.parent->SetLocalPosition({3, -1, 0});
         }},
        {"parent turned",
         [](const Chain& c) {
             c.parent->SetLocalEulerAngles({0, 0, 30});
         }},
        {"parent scaled",
         [](const Chain& c) {
             c.parent->SetLocalScale({0.5f, 2, 1});
         }},
        {"parent placed in world space",
         [](const Chain& c) {
             c.parent->SetPosition({-7, 3, 0});
         }},
        {"grandparent moved",
         [](const Chain& c) {
             c.grand->SetLocalPosition({-4, 2, 0});
         }},
        {"grandparent turned",
         [](const Chain& c) {
             c.grand->SetLocalEulerAngles({0, 0, -45});
         }},
        {"grandparent scaled",
         [](const Chain& c) {
             c.grand->SetLocalScale({3, 3, 1});
         }},
        {"parent moved under another", [](const Chain& c) { c.parent->SetParent(c.other); }},
        {"parent made a root", [](const Chain& c) { c.parent->SetParent(nullptr); }},
        {"moved away and back",
         [](const Chain& c) {
             const Vector3 was = c.grand->LocalPosition();
             c.grand->SetLocalPosition({9, 9, 9});
             (void)c.child->Position();
             c.grand->SetLocalPosition(was);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Chain c{};
        c.other = GameObject::Create("Other")->transform();
        c.other->SetLocalPosition({100, 0, 0});
        c.other->SetLocalEulerAngles({0, 0, 90});
        c.grand = GameObject::Create("Grand")->transform();
        c.grand->SetLocalPosition({10, 0, 0});
        c.grand->SetLocalScale({2, 2, 1});
        c.parent = GameObject::Create("Parent", c.grand)->transform();
        c.parent->SetLocalPosition({1, 2, 0});
        c.parent->SetLocalEulerAngles({0, 0, 90});
        c.child = GameObject::Create("Child", c.parent)->transform();
        c.child->SetPosition({5, 5, 0});  // keeps the parent's inverse
        ExpectNear(c.child->Position(), {5, 5, 0});

        k.change(c);
        Matrix4x4 world = Matrix4x4::TRS(c.parent->LocalPosition(), c.parent->LocalEulerAngles(),
                                         c.parent->LocalScale());
        for (Transform* t = c.parent->Parent(); t; t = t->Parent())
            world =
                Matrix4x4::TRS(t->LocalPosition(), t->LocalEulerAngles(), t->LocalScale()) * world;
        c.child->SetPosition({5, 5, 0});
        ExpectNear(c.child->LocalPosition(), world.Inverse().MultiplyPoint({5, 5, 0}));
        ExpectNear(c.child->Position(), {5, 5, 0});
        ExpectNear(c.parent->InverseTransformPoint(world.MultiplyPoint({1, 1, 0})), {1, 1, 0});
    }
}

TEST_F(TransformTest, ReparentingKeepsLocalValuesUnlessAskedToKeepTheWorldPosition) {
    Transform* parent = GameObject::Create("Parent")->transform();
    parent->SetLocalPosition({5, 5, 0});
    parent->SetLocalScale({2, 2, 1});
    Transform* a = GameObject::Create("A")->transform();
    Transform* b = GameObject::Create("B")->transform();
    a->SetLocalPosition({1, 1, 0});
    b->SetLocalPosition({1, 1, 0});

    a->SetParent(parent);
    b->SetParent(parent, true);
    ExpectNear(a->Position(), {7, 7, 0});
    ExpectNear(b->Position(), {1, 1, 0});
    ExpectNear(b->LocalPosition(), {-2, -2, 0});
    ExpectNear(a->LossyScale(), {2, 2, 1});

    b->SetParent(nullptr, true);
    ExpectNear(b->LocalPosition(), {1, 1, 0});
    EXPECT_EQ(b->gameObject()->scene(), &world->Scenes().ActiveScene());
    EXPECT_EQ(parent->ChildCount(), 1);
}

TEST_F(TransformTest, SiblingIndexMovesAChildAmongItsSiblings) {
    struct Case {
        const char* moved;
        int index;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"A", 2, "BCA"},  {"C", 0, "CAB"}, {"A", 1, "BAC"}, {"B", -1, "BAC"},
        {"A", 99, "BCA"}, {"B", 1, "ABC"}, {"C", 2, "ABC"},
    };
    auto order = [](const std::vector<Transform*>& list) {
        std::string s;
        for (Transform* t : list) s += t->gameObject()->Name();
        return s;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.moved) + " to " + std::to_string(c.index));
        Transform* parent = GameObject::Create("Parent")->transform();
        for (const char* name : {"A", "B", "C"}) GameObject::Create(name, parent);
        parent->Find(c.moved)->SetSiblingIndex(c.index);
        EXPECT_EQ(order(parent->Children()), c.expected);
        for (int i = 0; i < parent->ChildCount(); ++i)
            EXPECT_EQ(parent->GetChild(i)->SiblingIndex(), i);
    }

    Restart();
    std::vector<Transform*> roots;
    for (const char* name : {"A", "B", "C"}) roots.push_back(GameObject::Create(name)->transform());
    roots[2]->SetAsFirstSibling();
    roots[0]->SetAsLastSibling();
    std::string rootOrder;
    for (GameObject* g : world->Scenes().ActiveScene().RootObjects()) rootOrder += g->Name();
    EXPECT_EQ(rootOrder, "CBA") << "root objects keep an order in their scene too";
    EXPECT_EQ(roots[0]->SiblingIndex(), 2);
}

TEST_F(TransformTest, FindFollowsARelativePath) {
    Transform* root = GameObject::Create("Root")->transform();
    Transform* picture = GameObject::Create("Picture", root)->transform();
    Transform* cloud = GameObject::Create("Cloud", picture)->transform();
    Transform* sun = GameObject::Create("Sun", cloud)->transform();
    GameObject::Create("Cloud", root);  // same name elsewhere: the path decides

    const std::vector<std::pair<std::string, Transform*>> cases = {
        {"Picture", picture},
        {"Picture/Cloud", cloud},
        {"Picture/Cloud/Sun", sun},
        {"Picture/Sun", nullptr},
        {"Missing", nullptr},
        {"Picture/Cloud/Sun/Rays", nullptr},
        {"", root},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(root->Find(path), expected) << path;
    EXPECT_EQ(cloud->Find("Sun"), sun);
    EXPECT_EQ(world->Scenes().ActiveScene().Find("/Root/Picture/Cloud/Sun"), sun->gameObject());
    EXPECT_EQ(world->Scenes().ActiveScene().Find("Root/Picture"), nullptr)
        << "scene paths start with /";
    EXPECT_EQ(sun->gameObject()->Path(), "/Root/Picture/Cloud/Sun");
}

TEST_F(TransformTest, MovingUnderItselfOrADescendantIsRefused) {
    Transform* a = GameObject::Create("A")->transform();
    Transform* b = GameObject::Create("B", a)->transform();
    Transform* c = GameObject::Create("C", b)->transform();
    for (Transform* target : {c, b, a}) {
        SCOPED_TRACE(target->gameObject()->Name());
        logs.Clear();
        a->SetParent(target);
        EXPECT_EQ(a->Parent(), nullptr);
        EXPECT_EQ(Logged(LogLevel::Error, "'A'"), 1);
    }
    EXPECT_EQ(b->Parent(), a);
    EXPECT_EQ(c->Parent(), b);
    EXPECT_EQ(a->ChildCount(), 1);
}

TEST_F(TransformTest, MovingUnderAnInactiveParentDisablesAndMovingOutEnables) {
    GameObject* hidden = GameObject::Create("Hidden");
    hidden->SetActive(false);
    Recorder* r = Make("R");
    calls.clear();
    r->transform()->SetParent(hidden->transform());
    EXPECT_EQ(calls, (Strings{"R.OnDisable"}));
    r->transform()->SetParent(nullptr);
    EXPECT_EQ(calls, (Strings{"R.OnDisable", "R.OnEnable"}));
}

}  // namespace
}  // namespace engine::coretest
