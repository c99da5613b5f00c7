/*
 * Tests the board components: a two-pin output in a digital and a PWM form, and a button with a
 * named handler. It also tests their registration by class name and their access through
 * properties by name. The outputs turn an active flag and a direction into pin states or levels.
 * The tests drive them through their setters and read the pins back.
 */
#include "model/quorbix_components.h"
#include "tables/quorbix_error.h"

#include <QVariant>

#include <gtest/gtest.h>

TEST(BoardComponents, DigitalOutputTruthTable)
{
    t_dual_output_digital out;
    EXPECT_EQ(out.pin1(), 2);
    EXPECT_EQ(out.pin2(), 2);
    EXPECT_FALSE(out.pin1Active());
    EXPECT_FALSE(out.pin2Active());

    struct Step
    {
        bool active;
        bool forward;
        bool pin1;
        bool pin2;
    };
    // Each step sets active, then forward, then checks the pins: forward drives pin 1, backward
    // drives pin 2, and an inactive output drives neither.
    for (const Step &s : {Step{true, true, true, false}, Step{true, false, false, true}, Step{false, false, false, false},
                          Step{false, true, false, false}, Step{true, true, true, false}}) {
        out.setIsActive(s.active);
        out.setIsForward(s.forward);
        EXPECT_EQ(out.pin1Active(), s.pin1);
        EXPECT_EQ(out.pin2Active(), s.pin2);
    }
}

TEST(BoardComponents, PwmOutputFollowsItsLevel)
{
    t_dual_output_pwm out;
    // The level starts at 1023, but the pin levels stay 0 until a setter runs.
    EXPECT_EQ(out.level(), 1023);
    EXPECT_EQ(out.pin1Level(), 0) << "outputs keep their first values until a change";
    out.setIsActive(true);
    EXPECT_EQ(out.pin1Level(), 1023);
    EXPECT_EQ(out.pin2Level(), 0);
    out.setIsForward(false);
    EXPECT_EQ(out.pin1Level(), 0);
    EXPECT_EQ(out.pin2Level(), 1023);
    // A new level reaches the driven pin at once.
    out.setLevel(100);
    EXPECT_EQ(out.pin2Level(), 100);
    out.setIsActive(false);
    EXPECT_EQ(out.pin2Level(), 0);
}

TEST(BoardComponents, ButtonHandlerMustBeAnIdentifier)
{
    t_button button;
    button.setOnPressed("on_click_1");
    EXPECT_EQ(button.onPressed(), "on_click_1");
    try {
        // An invalid name throws and leaves the earlier handler in place; an empty string is
        // accepted and clears it.
        button.setOnPressed("1st");
        ADD_FAILURE() << "no error";
    } catch (const t_error &e) {
        EXPECT_EQ(e.text(), "Not a valid identifier");
    }
    EXPECT_EQ(button.onPressed(), "on_click_1");
    button.setOnPressed("");
    EXPECT_EQ(button.onPressed(), "");
}

TEST(BoardComponents, RegisteredByNameAndStreamable)
{
    // Registers the classes in the order checked below; the abstract base is known by name but
    // yields no object.
    register_quorbix_components();
    EXPECT_EQ(registered_component_classes(),
              (QStringList{"t_dual_output", "t_dual_output_digital", "t_dual_output_pwm", "t_button"}));
    EXPECT_EQ(create_component("t_dual_output"), nullptr) << "the base is abstract";
    EXPECT_EQ(create_component("t_unknown"), nullptr);

    auto pwm = create_component("t_dual_output_pwm");
    ASSERT_NE(pwm, nullptr);
    // A stored description sets properties by name.
    EXPECT_TRUE(pwm->setProperty("pin1", 5));
    EXPECT_TRUE(pwm->setProperty("level", 512));
    EXPECT_TRUE(pwm->setProperty("isActive", true));
    EXPECT_EQ(pwm->property("pin1").toInt(), 5);
    EXPECT_EQ(pwm->property("pin1Level").toInt(), 512);
    // Pin levels are derived, so writing one by name fails.
    EXPECT_FALSE(pwm->setProperty("pin1Level", 1)) << "outputs are read-only";

    auto button = create_component("t_button");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->setProperty("onPressed", QString("go")));
    EXPECT_EQ(button->property("onPressed").toString(), "go");
}
