#pragma once

#include "GameObject.h"

// The player's disc: dragged by the mouse joint, its health is the player's
// life, shown as a gauge on the disc.
class PlayerObject final : public GameObject {
public:
    PlayerObject(double mass, double radius, const cpVect& position);
    ~PlayerObject() override;

    void addToSpace(cpSpace* space) override;
    void update(double t, double dt) override;
    // The health gauge: black for the health left, faint grey for the rest,
    // its zero always at the top of the screen.
    void draw(Cairo::RefPtr<Cairo::Context> context, double t, double lag) override;

private:
    double m_radius;
    cpShape* m_shape;

    friend struct GameObjectProbe;
};
