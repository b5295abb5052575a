#pragma once

#include "GameObject.h"

// Downward force on the hammer per unit of its mass.
constexpr double kHammerForce = 100.0;

// The hammer: a heavy square that hangs from the disc on the link, pulled
// down by a constant force of its own; it strikes enemies and never takes
// damage.
class HammerObject final : public GameObject {
public:
    HammerObject(double mass, double width, double height, const cpVect& position);
    ~HammerObject() override;

    // Adds the box and puts the hammer's constant force on the body.
    void addToSpace(cpSpace* space) override;
    void update(double t, double dt) override;
    void draw(Cairo::RefPtr<Cairo::Context> context, double t, double lag) override;
    // The hammer ignores every blow.
    void hit(GameObject* other, const cpVect& v, double t) override;

private:
    double m_width;
    double m_height;
    cpShape* m_shape;

    friend struct GameObjectProbe;
};
