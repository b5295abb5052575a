#pragma once

#include <cairomm/context.h>
#include <chipmunk/chipmunk.h>

#include <cstdint>

// Health lost per unit of relative speed of a blow.
constexpr double kDamagePerSpeed = 0.1;
// Seconds from death to removal; also the length of an enemy's fade.
constexpr double kDeathDelay = 1.0;
// Downward force per unit of mass on a dying enemy.
constexpr double kFallForce = 200.0;

// The collision types of the game's shapes.
enum class CollisionType : cpCollisionType {
    Player = 1,
    Enemy = 2,
    Wall = 3,
};

// The disc and the hammer share this group so that they never collide.
constexpr cpGroup kPlayerGroup = 1;

// Anything that lives in the physics world: owns one body and keeps the
// health bookkeeping of the game.
class GameObject {
public:
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    // Takes the body out of its space and frees it.
    virtual ~GameObject();

    virtual cpBody* body();
    virtual const cpBody* body() const;
    // Seconds until a dead object may be removed: never below 0, +infinity
    // while it lives.
    virtual double timeLeft(double t) const;
    virtual bool isAlive() const;
    virtual double health() const;
    virtual double maxHealth() const;

    // Creates the kind's shapes and constraints in the space; the caller adds
    // the body right after.
    virtual void addToSpace(cpSpace* space) = 0;
    // Once per fixed step, before the space is stepped.
    virtual void update(double t, double dt) = 0;
    // Draws in the body's frame; the caller has translated and rotated the
    // context and restores it afterwards.
    virtual void draw(Cairo::RefPtr<Cairo::Context> context, double t, double lag) = 0;
    // A blow of relative velocity v from other (null for a wall) at time t.
    virtual void hit(GameObject* other, const cpVect& v, double t);

protected:
    GameObject(double mass, double moment, const cpVect& position);

    // The damage of a blow of relative velocity v, health kept within
    // [0, maximum]; a non-finite blow leaves 0.
    void takeDamage(const cpVect& v);
    // Clears the alive flag; the object may be removed kDeathDelay after t.
    void die(double t);
    // Adds the downward pull of a dying enemy on top of the body's forces.
    void addFallForce();

    cpBody* m_body;
    double m_deathTime;
    bool m_alive;
    double m_health;
    double m_maxHealth;

    // The world kills enemies directly when a game starts or ends.
    friend class GameSys;
    friend struct GameObjectProbe;
};
