#pragma once

#include "GameObject.h"

#include <memory>

// Pull towards the target per unit of mass per world unit of distance.
constexpr double kChaseGain = 0.75;

// The enemy: a square that chases its target, stands on a corner by a
// rotary spring, is hurt by its contacts and, once dead, falls and fades.
class ButterEnemyObject final : public GameObject {
public:
    ButterEnemyObject(const std::shared_ptr<GameObject>& target, double mass, double size,
                      const cpVect& position);
    // Shape, spring and the share in the target go before the body.
    ~ButterEnemyObject() override;

    void addToSpace(cpSpace* space) override;
    // While alive: replaces every force with the pull towards the target.
    void update(double t, double dt) override;
    void draw(Cairo::RefPtr<Cairo::Context> context, double t, double lag) override;
    // The default damage rule; a dead enemy, hit again, falls anew.
    void hit(GameObject* other, const cpVect& v, double t) override;

private:
    double m_width;
    double m_height;
    cpShape* m_shape;
    cpConstraint* m_spring;
    std::shared_ptr<GameObject> m_target;

    friend struct GameObjectProbe;
};
