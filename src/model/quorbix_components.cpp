/*
 * Implements the board components' property setters and a registry of their classes by name. Each
 * setter of t_dual_output and t_dual_output_pwm stores a value only when it differs from the
 * current one, then calls the virtual update_outputs, which derives what each pin gives from the
 * active flag, the direction and, for the PWM kind, the level. The registry starts empty:
 * register_quorbix_components must run before registered_component_classes or create_component
 * find anything.
 */
#include "quorbix_components.h"

#include "tables/quorbix_error.h"
#include "tables/utility_routines.h"

#include <QList>

#include <utility>

namespace {

QList<const QMetaObject *> &component_registry()
{
    static QList<const QMetaObject *> registry;
    return registry;
}

} // namespace

t_dual_output::t_dual_output(QObject *parent)
    : QObject(parent)
{}

void t_dual_output::setIsActive(bool active)
{
    if (active == m_is_active)
        return;
    m_is_active = active;
    update_outputs();
}

void t_dual_output::setIsForward(bool forward)
{
    if (forward == m_is_forward)
        return;
    m_is_forward = forward;
    update_outputs();
}

t_dual_output_digital::t_dual_output_digital(QObject *parent)
    : t_dual_output(parent)
{}

void t_dual_output_digital::update_outputs()
{
    m_pin1_active = isActive() && isForward();
    m_pin2_active = isActive() && !isForward();
}

t_dual_output_pwm::t_dual_output_pwm(QObject *parent)
    : t_dual_output(parent)
{}

void t_dual_output_pwm::setLevel(int level)
{
    if (level == m_level)
        return;
    m_level = level;
    update_outputs();
}

void t_dual_output_pwm::update_outputs()
{
    // Only the pin of the current direction gets the level; for example active, not forward, level
    // 1023 gives pin1 0 and pin2 1023, and inactive gives 0 to both.
    m_pin1_level = isActive() && isForward() ? m_level : 0;
    m_pin2_level = isActive() && !isForward() ? m_level : 0;
}

t_button::t_button(QObject *parent)
    : QObject(parent)
{}

void t_button::setOnPressed(const QString &handler)
{
    if (handler == m_on_pressed)
        return;
    // The check comes before the assignment, so a throw leaves the old handler in place; an empty
    // handler is always accepted.
    if (!handler.isEmpty() && !is_identifier(handler))
        throw t_error(QStringLiteral("Not a valid identifier"));
    m_on_pressed = handler;
}

void register_quorbix_components()
{
    auto &registry = component_registry();
    // Calling it again replaces the list rather than adding to it, so no class is listed twice.
    registry.clear();
    registry = {&t_dual_output::staticMetaObject, &t_dual_output_digital::staticMetaObject,
                &t_dual_output_pwm::staticMetaObject, &t_button::staticMetaObject};
}

QStringList registered_component_classes()
{
    QStringList names;
    for (const QMetaObject *meta : std::as_const(component_registry()))
        names.append(QString::fromLatin1(meta->className()));
    return names;
}

std::unique_ptr<QObject> create_component(const QString &class_name)
{
    for (const QMetaObject *meta : std::as_const(component_registry())) {
        // The match is exact and case-sensitive against the C++ class name.
        if (class_name != QLatin1String(meta->className()))
            continue;
        // newInstance needs a Q_INVOKABLE constructor; t_dual_output's is protected and not
        // invokable, so it counts none.
        if (meta->constructorCount() == 0)
            return nullptr; // an abstract base
        return std::unique_ptr<QObject>(meta->newInstance());
    }
    return nullptr;
}
