// What GameSys::start builds and the order in which GameSys::stop takes it
// down again, on a real space.

#include "GameSys.h"
#include "PhysicsSpy.h"
#include "Probes.h"

#include <cairomm/matrix.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

const Cairo::Matrix kDefaultView(8.0, 0.0, 0.0, -8.0, 640.0, 400.0);
// One step of 1/120 s; 240 steps is the two seconds the title teardown case uses.
constexpr double kDt = 1.0 / 120.0;

// Declared but never defined: only the three specialisations below exist, so using any other T
// fails at link time.
template <typename T> std::set<T*> collect(cpSpace* space);

// The lambda has no captures, so it converts to the plain function pointer the library wants; the
// set goes through the void* data argument. Sets let the tests compare contents without depending
// on the space's order.
template <> std::set<cpBody*> collect<cpBody>(cpSpace* space) {
    std::set<cpBody*> out;
    cpSpaceEachBody(
        space,
        [](cpBody* body, void* data) { static_cast<std::set<cpBody*>*>(data)->insert(body); },
        &out);
    return out;
}

template <> std::set<cpShape*> collect<cpShape>(cpSpace* space) {
    std::set<cpShape*> out;
    cpSpaceEachShape(
        space,
        [](cpShape* shape, void* data) { static_cast<std::set<cpShape*>*>(data)->insert(shape); },
        &out);
    return out;
}

template <> std::set<cpConstraint*> collect<cpConstraint>(cpSpace* space) {
    std::set<cpConstraint*> out;
    cpSpaceEachConstraint(
        space,
        [](cpConstraint* constraint, void* data) {
            static_cast<std::set<cpConstraint*>*>(data)->insert(constraint);
        },
        &out);
    return out;
}

// Each test starts with a world already started on the default window. The destructor calls stop
// only when the test has not already done so, so stop never runs twice.
class StartedWorld : public ::testing::Test {
protected:
    StartedWorld() : world(1280, 800, kDefaultView) { world.start(); }
    ~StartedWorld() override {
        if (!stopped) {
            world.stop();
        }
    }

    // Returns a reference to the live array, so tests can resize or clear it before stop.
    std::vector<std::shared_ptr<GameObject>>& objects() { return GameSysProbe::objects(world); }
    cpSpace* space() { return GameSysProbe::space(world); }
    // at() and the reference dynamic_cast throw if the index is missing or the object has another
    // type, so a layout error fails loudly instead of reading the wrong object.
    PlayerObject& disc() { return dynamic_cast<PlayerObject&>(*objects().at(0)); }
    HammerObject& hammer() { return dynamic_cast<HammerObject&>(*objects().at(1)); }
    ButterEnemyObject& enemy(std::size_t i) {
        return dynamic_cast<ButterEnemyObject&>(*objects().at(i));
    }

    GameSys world;
    bool stopped = false;
};

TEST_F(StartedWorld, ObjectsInOrder) {
    ASSERT_EQ(objects().size(), 12u);
    ASSERT_NE(dynamic_cast<PlayerObject*>(objects()[0].get()), nullptr);
    ASSERT_NE(dynamic_cast<HammerObject*>(objects()[1].get()), nullptr);
    EXPECT_TRUE(cpveql(cpBodyGetPosition(disc().body()), cpv(0, 0)));
    EXPECT_TRUE(cpveql(cpBodyGetPosition(hammer().body()), cpv(0, -12)));
    for (std::size_t i = 2; i < 12; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(dynamic_cast<ButterEnemyObject*>(objects()[i].get()), nullptr);
        const cpVect p = cpBodyGetPosition(enemy(i).body());
        // Enemies sit in a row at y = 17 with x = 8 + index: index 2 is at 10 and index 11 at 19.
        EXPECT_EQ(p.x, 8.0 + static_cast<double>(i));
        EXPECT_EQ(p.y, 17.0);
        EXPECT_EQ(GameObjectProbe::target(enemy(i)), objects()[0]);
        // Nothing but the array holds an enemy once start returns.
        EXPECT_EQ(objects()[i].use_count(), 1);
    }
    // start has let go of its own references: the array and the ten enemies
    // hold the disc, the array alone the hammer.
    EXPECT_EQ(objects()[0].use_count(), 11);
    EXPECT_EQ(objects()[1].use_count(), 1);
    EXPECT_EQ(GameSysProbe::state(world), GameState::Title);
}

TEST_F(StartedWorld, SpaceHoldsTheObjectsAndNotTheMouseBody) {
    std::set<cpBody*> bodies;
    std::set<cpShape*> objectShapes{GameObjectProbe::shape(disc()),
                                    GameObjectProbe::shape(hammer())};
    // The link, the mouse joint and ten enemy springs: 12 constraints.
    std::set<cpConstraint*> constraints{GameSysProbe::link(world), GameSysProbe::mouseJoint(world)};
    for (const auto& object : objects()) {
        bodies.insert(object->body());
    }
    for (std::size_t i = 2; i < 12; ++i) {
        objectShapes.insert(GameObjectProbe::shape(enemy(i)));
        constraints.insert(GameObjectProbe::spring(enemy(i)));
    }

    EXPECT_EQ(collect<cpBody>(space()), bodies);
    // Twelve object bodies; the mouse body is not among them.
    EXPECT_EQ(bodies.size(), 12u);
    EXPECT_EQ(collect<cpConstraint>(space()), constraints);
    EXPECT_EQ(constraints.size(), 12u);

    cpBody* ground = cpSpaceGetStaticBody(space());
    std::set<cpShape*> onBodies;
    std::set<cpShape*> onGround;
    // Shapes on the space's static body are the walls; every other shape belongs to an object.
    for (cpShape* shape : collect<cpShape>(space())) {
        (cpShapeGetBody(shape) == ground ? onGround : onBodies).insert(shape);
    }
    EXPECT_EQ(onBodies, objectShapes);
    EXPECT_EQ(onBodies.size(), 12u);
    const auto& walls = GameSysProbe::walls(world);
    EXPECT_EQ(onGround, std::set<cpShape*>(walls.begin(), walls.end()));
    EXPECT_EQ(onGround.size(), 4u);

    // One circle, eleven boxes.
    EXPECT_EQ(cpCircleShapeGetRadius(GameObjectProbe::shape(disc())), 4.0);
    // Four vertices for the hammer and for each enemy.
    EXPECT_EQ(cpPolyShapeGetCount(GameObjectProbe::shape(hammer())), 4);
    for (std::size_t i = 2; i < 12; ++i) {
        EXPECT_EQ(cpPolyShapeGetCount(GameObjectProbe::shape(enemy(i))), 4);
    }

    cpBody* mouseBody = GameSysProbe::mouseBody(world);
    // The mouse body stays outside the space, though the mouse joint that uses it is added
    // (checked in MouseJointAndBody).
    EXPECT_FALSE(cpSpaceContainsBody(space(), mouseBody));
    EXPECT_EQ(cpBodyGetSpace(mouseBody), nullptr);
}

// Exact equality, so these values are stored exactly as given and not computed.
TEST_F(StartedWorld, SpaceSettings) {
    EXPECT_TRUE(cpveql(cpSpaceGetGravity(space()), cpvzero));
    EXPECT_EQ(cpSpaceGetDamping(space()), 0.3);
    EXPECT_EQ(cpSpaceGetIterations(space()), 10);
    EXPECT_EQ(cpSpaceGetSleepTimeThreshold(space()), INFINITY) << "sleeping stays off";
}

TEST_F(StartedWorld, LinkHangsTheHammerNineUnitsBelowTheDisc) {
    cpConstraint* link = GameSysProbe::link(world);
    EXPECT_EQ(cpConstraintGetBodyA(link), disc().body());
    EXPECT_EQ(cpConstraintGetBodyB(link), hammer().body());
    EXPECT_TRUE(cpveql(cpPinJointGetAnchorA(link), cpv(0, 0)));
    // Anchor B is 3 above the hammer's centre. With the hammer at (0, -12) that point is at (0,
    // -9), 9 from the disc's centre at the origin, which matches the set distance.
    EXPECT_TRUE(cpveql(cpPinJointGetAnchorB(link), cpv(0, 3)));
    EXPECT_EQ(cpPinJointGetDist(link), 9.0);

    // Force and bias as the library leaves a new pin joint.
    cpBody* a = cpBodyNew(1, 1);
    cpBody* b = cpBodyNew(1, 1);
    // A new pin joint, never added to a space, serves as the reference for the library's defaults,
    // so the test does not hard-code them.
    cpConstraint* fresh = cpPinJointNew(a, b, cpvzero, cpvzero);
    EXPECT_EQ(cpConstraintGetMaxForce(link), cpConstraintGetMaxForce(fresh));
    EXPECT_EQ(cpConstraintGetMaxForce(link), INFINITY);
    EXPECT_EQ(cpConstraintGetErrorBias(link), cpConstraintGetErrorBias(fresh));
    EXPECT_EQ(cpConstraintGetMaxBias(link), cpConstraintGetMaxBias(fresh));
    // The constraint is freed before the two bodies it points to.
    cpConstraintFree(fresh);
    cpBodyFree(a);
    cpBodyFree(b);
}

TEST_F(StartedWorld, MouseJointAndBody) {
    cpConstraint* joint = GameSysProbe::mouseJoint(world);
    cpBody* mouseBody = GameSysProbe::mouseBody(world);
    EXPECT_EQ(cpConstraintGetBodyA(joint), mouseBody);
    EXPECT_EQ(cpConstraintGetBodyB(joint), disc().body());
    EXPECT_TRUE(cpveql(cpPivotJointGetAnchorA(joint), cpv(0, 0)));
    EXPECT_TRUE(cpveql(cpPivotJointGetAnchorB(joint), cpv(0, 0)));
    // A finite pull, unlike the link's unlimited force.
    EXPECT_EQ(cpConstraintGetMaxForce(joint), 100000.0);
    EXPECT_TRUE(cpSpaceContainsConstraint(space(), joint));

    cpBody* a = cpBodyNew(1, 1);
    cpBody* b = cpBodyNew(1, 1);
    // Built with both anchors given in body coordinates, matching the mouse joint's zero anchors.
    cpConstraint* fresh = cpPivotJointNew2(a, b, cpvzero, cpvzero);
    EXPECT_EQ(cpConstraintGetErrorBias(joint), cpConstraintGetErrorBias(fresh));
    EXPECT_EQ(cpConstraintGetMaxBias(joint), cpConstraintGetMaxBias(fresh));
    cpConstraintFree(fresh);
    cpBodyFree(a);
    cpBodyFree(b);

    EXPECT_TRUE(cpveql(cpBodyGetPosition(mouseBody), cpvzero));
    EXPECT_TRUE(cpveql(cpBodyGetVelocity(mouseBody), cpvzero));
    EXPECT_EQ(cpBodyGetAngle(mouseBody), 0.0);
    // Infinite mass and moment: joint and contact impulses cannot move the mouse body.
    EXPECT_EQ(cpBodyGetMass(mouseBody), INFINITY);
    EXPECT_EQ(cpBodyGetMoment(mouseBody), INFINITY);
}

TEST_F(StartedWorld, WallsOnTheArenaBorder) {
    struct Wall {
        const char* name;
        cpVect a;
        cpVect b;
    };
    // The arena runs from -105 to 105 across and from -90 to 90 up. Each wall goes one unit past
    // the corners, so vertical walls span y 91 to -91 and horizontal ones x -106 to 106, and the
    // ends overlap. The index order is left, bottom, right, top.
    const Wall expected[4] = {
        {"left", cpv(-105, 91), cpv(-105, -91)},
        {"bottom", cpv(-106, -90), cpv(106, -90)},
        {"right", cpv(105, 91), cpv(105, -91)},
        {"top", cpv(-106, 90), cpv(106, 90)},
    };
    cpBody* ground = cpSpaceGetStaticBody(space());
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].name);
        cpShape* wall = GameSysProbe::walls(world)[i];
        ASSERT_NE(wall, nullptr);
        EXPECT_EQ(cpShapeGetBody(wall), ground);
        EXPECT_TRUE(cpSpaceContainsShape(space(), wall));
        EXPECT_TRUE(cpveql(cpSegmentShapeGetA(wall), expected[i].a));
        EXPECT_TRUE(cpveql(cpSegmentShapeGetB(wall), expected[i].b));
        EXPECT_EQ(cpSegmentShapeGetRadius(wall), 0.0);
        EXPECT_EQ(cpShapeGetFriction(wall), 0.6);
        EXPECT_EQ(cpShapeGetElasticity(wall), 0.0);
        EXPECT_EQ(cpShapeGetCollisionType(wall), 3u);
        EXPECT_EQ(cpShapeGetUserData(wall), nullptr);
        // The library's default filter: no group, and all categories both set and matched.
        const cpShapeFilter filter = cpShapeGetFilter(wall);
        EXPECT_EQ(filter.group, CP_NO_GROUP);
        EXPECT_EQ(filter.categories, CP_ALL_CATEGORIES);
        EXPECT_EQ(filter.mask, CP_ALL_CATEGORIES);
    }
}

// Looking a pair up returns the handler already registered for it, or a
// fresh default one, which behaves as no handler at all.
TEST_F(StartedWorld, ContactHandlers) {
    // Registers an unused pair (7, 8) on a throwaway space to read the library's default handler,
    // which is copied before the space is freed.
    cpSpace* other = cpSpaceNew();
    const cpCollisionHandler defaults = *cpSpaceAddCollisionHandler(other, 7, 8);
    cpSpaceFree(other);

    const cpCollisionType game[3][2] = {{3, 2}, {2, 2}, {1, 2}};
    for (const auto& pair : game) {
        SCOPED_TRACE(::testing::Message() << "(" << pair[0] << ", " << pair[1] << ")");
        // On a pair the game registered, this lookup returns the existing handler, with the game's
        // begin function and the world as its user data.
        const cpCollisionHandler* h = cpSpaceAddCollisionHandler(space(), pair[0], pair[1]);
        EXPECT_EQ(h->typeA, pair[0]);
        EXPECT_EQ(h->typeB, pair[1]);
        EXPECT_EQ(h->beginFunc, &collisionBeginHandler);
        EXPECT_EQ(h->userData, &world);
        EXPECT_EQ(h->preSolveFunc, defaults.preSolveFunc);
        EXPECT_EQ(h->postSolveFunc, defaults.postSolveFunc);
        EXPECT_EQ(h->separateFunc, defaults.separateFunc);
    }
    // Disc or hammer against a wall, and every other pair: no game code.
    const cpCollisionType none[4][2] = {{1, 3}, {1, 1}, {3, 3}, {0, 2}};
    for (const auto& pair : none) {
        SCOPED_TRACE(::testing::Message() << "(" << pair[0] << ", " << pair[1] << ")");
        const cpCollisionHandler* h = cpSpaceAddCollisionHandler(space(), pair[0], pair[1]);
        EXPECT_EQ(h->beginFunc, defaults.beginFunc);
        // A fresh default handler carries no user data, which shows the game never registered
        // these pairs.
        EXPECT_EQ(h->userData, nullptr);
    }
}

// Teardown, observed through the library calls it makes. Every wall must
// be freed once; one that is taken out of the space is taken out before the
// space goes, one that is not is freed after it.
class Teardown : public StartedWorld {
protected:
    // Maps every pointer the spy may report to a readable name, so recorded calls read like
    // "freeShape wall2". It must run while all of them still exist, before stop and before a test
    // shrinks the array.
    void nameEverything() {
        names[space()] = "space";
        names[GameSysProbe::mouseJoint(world)] = "mouseJoint";
        names[GameSysProbe::link(world)] = "link";
        names[GameSysProbe::mouseBody(world)] = "mouseBody";
        for (int i = 0; i < 4; ++i) {
            names[GameSysProbe::walls(world)[i]] = "wall" + std::to_string(i);
        }
        for (std::size_t i = 0; i < objects().size(); ++i) {
            GameObject* object = objects()[i].get();
            // Names follow the array index: 0 is the disc, 1 the hammer, and enemies keep their
            // index, enemy2 to enemy11.
            const std::string name = i == 0   ? "disc"
                                     : i == 1 ? "hammer"
                                              : "enemy" + std::to_string(i);
            names[object->body()] = name + ".body";
            // Only enemies have a spring to name.
            if (auto* d = dynamic_cast<PlayerObject*>(object)) {
                names[GameObjectProbe::shape(*d)] = name + ".shape";
            } else if (auto* h = dynamic_cast<HammerObject*>(object)) {
                names[GameObjectProbe::shape(*h)] = name + ".shape";
            } else if (auto* e = dynamic_cast<ButterEnemyObject*>(object)) {
                names[GameObjectProbe::shape(*e)] = name + ".shape";
                names[GameObjectProbe::spring(*e)] = name + ".spring";
            }
        }
    }

    // Runs stop under the spy; returns the calls other than the walls'.
    std::vector<std::string> stopAndWatch() {
        std::vector<std::string> calls;
        {
            physics_spy::Recording recording;
            world.stop();
            // Marks the world stopped so the fixture's destructor does not stop it a second time.
            stopped = true;
            // The calls are turned into names while the recording is still open.
            calls = recording.described(names);
        }
        // Walls are checked on the full list and then removed, because their position among the
        // other calls is left open.
        checkWalls(calls);
        // The leading space matches only call targets named wall0 to wall3.
        calls.erase(std::remove_if(
                        calls.begin(), calls.end(),
                        [](const std::string& c) { return c.find(" wall") != std::string::npos; }),
                    calls.end());
        EXPECT_TRUE(objects().empty());
        return calls;
    }

    static void checkWalls(const std::vector<std::string>& calls) {
        // Returns the call's index, or calls.size() when it is absent.
        const auto at = [&calls](const std::string& call) {
            return std::find(calls.begin(), calls.end(), call) - calls.begin();
        };
        const auto spaceFreed = at("freeSpace space");
        ASSERT_LT(spaceFreed, static_cast<long>(calls.size()));
        for (int i = 0; i < 4; ++i) {
            const std::string wall = "wall" + std::to_string(i);
            SCOPED_TRACE(wall);
            EXPECT_EQ(std::count(calls.begin(), calls.end(), "freeShape " + wall), 1);
            EXPECT_LE(std::count(calls.begin(), calls.end(), "removeShape " + wall), 1);
            const auto removed = at("removeShape " + wall);
            const auto freed = at("freeShape " + wall);
            // Either the wall was removed (before the space is freed and before the wall itself is
            // freed), or it was never removed and is freed after the space.
            if (removed < static_cast<long>(calls.size())) {
                EXPECT_LT(removed, spaceFreed);
                EXPECT_LT(removed, freed);
            } else {
                EXPECT_GT(freed, spaceFreed);
            }
        }
    }

    // Each object: its shape removed and freed, then its body removed and freed.
    static void expectObject(std::vector<std::string>& out, const std::string& name) {
        out.push_back("removeShape " + name + ".shape");
        out.push_back("freeShape " + name + ".shape");
        out.push_back("removeBody " + name + ".body");
        out.push_back("freeBody " + name + ".body");
    }

    // The world's own parts go after the objects, in this order.
    static void expectWorldParts(std::vector<std::string>& out) {
        out.push_back("freeSpace space");
        out.push_back("freeConstraint mouseJoint");
        out.push_back("freeConstraint link");
        out.push_back("freeBody mouseBody");
    }

    // Keyed by const void*, so the space, bodies, shapes and constraints share one map.
    std::map<const void*, std::string> names;
};

// The parameter is how many steps run before stop.
class TitleTeardown : public Teardown, public ::testing::WithParamInterface<int> {};

// The hammer and each enemy go at their own entries; the disc goes with the
// last enemy's share in it, after that enemy's shape and spring and before
// its body. Then the space, the mouse joint, the link and the mouse body.
TEST_P(TitleTeardown, ObjectsInArrayOrderThenTheWorldsParts) {
    for (int i = 0; i < GetParam(); ++i) {
        // Each step gets its start time i * kDt and the fixed step kDt.
        world.step(i * kDt, kDt);
    }
    ASSERT_EQ(objects().size(), 12u);
    nameEverything();

    std::vector<std::string> expected;
    expectObject(expected, "hammer");
    for (int i = 2; i < 12; ++i) {
        const std::string name = "enemy" + std::to_string(i);
        expected.push_back("removeShape " + name + ".shape");
        expected.push_back("freeShape " + name + ".shape");
        expected.push_back("removeConstraint " + name + ".spring");
        expected.push_back("freeConstraint " + name + ".spring");
        if (i == 11) {
            expectObject(expected, "disc");
        }
        expected.push_back("removeBody " + name + ".body");
        expected.push_back("freeBody " + name + ".body");
    }
    expectWorldParts(expected);

    EXPECT_EQ(stopAndWatch(), expected);
}

// Right after start, and after two seconds of the title screen, when the
// enemies have been crowding the disc and the contacts are many.
INSTANTIATE_TEST_SUITE_P(Steps, TitleTeardown, ::testing::Values(0, 240),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // Produces test names like after0Steps and after240Steps.
                             return "after" + std::to_string(info.param) + "Steps";
                         });

TEST_F(Teardown, DiscAndHammerOnly) {
    world.step(0.0, kDt);
    // Drops the enemies outside any recording. They held the disc, so the array is left as its
    // only owner.
    objects().resize(2);
    ASSERT_EQ(objects()[0].use_count(), 1);
    nameEverything();

    std::vector<std::string> expected;
    // With no enemy holding it, the disc goes at its own entry, before the hammer.
    expectObject(expected, "disc");
    expectObject(expected, "hammer");
    expectWorldParts(expected);
    EXPECT_EQ(stopAndWatch(), expected);
}

TEST_F(Teardown, EmptyArrayFreesOnlyTheWorldsParts) {
    world.step(0.0, kDt);
    nameEverything();
    // Clearing happens before the recording starts, so only stop's own calls are compared.
    objects().clear();

    std::vector<std::string> expected;
    expectWorldParts(expected);
    EXPECT_EQ(stopAndWatch(), expected);
}

} // namespace
