#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Small components that describe parts of a board: a two-pin output, driven digitally or by
// pulse-width modulation, and a push button. Their properties are Qt properties, so a stored
// description can set them by name; the classes are registered by name at start-up.

class t_dual_output : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int pin1 MEMBER m_pin1)
    Q_PROPERTY(int pin2 MEMBER m_pin2)
    Q_PROPERTY(bool isActive READ isActive WRITE setIsActive)
    Q_PROPERTY(bool isForward READ isForward WRITE setIsForward)

public:
    // Change notification for the owner; the component itself never calls it.
    std::function<void()> OnChange;

    int pin1() const { return m_pin1; }
    int pin2() const { return m_pin2; }
    bool isActive() const { return m_is_active; }
    bool isForward() const { return m_is_forward; }
    void setIsActive(bool active);
    void setIsForward(bool forward);

protected:
    explicit t_dual_output(QObject *parent = nullptr);
    virtual void update_outputs() = 0;

private:
    int m_pin1 = 2;
    int m_pin2 = 2;
    bool m_is_active = false;
    bool m_is_forward = true;
};

class t_dual_output_digital : public t_dual_output
{
    Q_OBJECT
    Q_PROPERTY(bool pin1Active READ pin1Active)
    Q_PROPERTY(bool pin2Active READ pin2Active)

public:
    Q_INVOKABLE explicit t_dual_output_digital(QObject *parent = nullptr);

    bool pin1Active() const { return m_pin1_active; }
    bool pin2Active() const { return m_pin2_active; }

protected:
    void update_outputs() override;

private:
    bool m_pin1_active = false;
    bool m_pin2_active = false;
};

class t_dual_output_pwm : public t_dual_output
{
    Q_OBJECT
    Q_PROPERTY(int level READ level WRITE setLevel)
    Q_PROPERTY(int pin1Level READ pin1Level)
    Q_PROPERTY(int pin2Level READ pin2Level)

public:
    Q_INVOKABLE explicit t_dual_output_pwm(QObject *parent = nullptr);

    int level() const { return m_level; }
    void setLevel(int level);
    int pin1Level() const { return m_pin1_level; }
    int pin2Level() const { return m_pin2_level; }

protected:
    void update_outputs() override;

private:
    int m_level = 1023;
    int m_pin1_level = 0;
    int m_pin2_level = 0;
};

class t_button : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString onPressed READ onPressed WRITE setOnPressed)

public:
    Q_INVOKABLE explicit t_button(QObject *parent = nullptr);

    QString onPressed() const { return m_on_pressed; }
    // Empty, or the name of a handler (an identifier); anything else raises
    // "Not a valid identifier" and keeps the old value.
    void setOnPressed(const QString &handler);

private:
    QString m_on_pressed;
};

// The registry of component classes by name.
void register_quorbix_components();
QStringList registered_component_classes(); // in registration order
// A new component of a registered, creatable class; null for an unknown or abstract one.
std::unique_ptr<QObject> create_component(const QString &class_name);
