/*
 * Holds two constant tables that pair a field of the pilot record with the member function to run
 * when that field's box changes, one table for each window, and hands them out as spans. The full
 * class headers are needed here because the rows take the address of members.
 */
#include "change_handlers.h"

#include "pilot_editor.h"
#include "secret_options_dialog.h"

namespace vrk {
namespace {

using P = PilotRecord;
using E = PilotEditor;
using S = SecretOptionsDialog;

// The numbers in the handler names do not follow the fields' meaning, so go by the pair when
// adding a row.
constexpr ChangeHandler<PilotEditor> editor_handlers[] = {
    {&P::arm_speed, &E::txtarmsp_Change},      {&P::arm_power, &E::txtarmpw_Change},
    {&P::leg_speed, &E::txtlegsp_Change},      {&P::leg_power, &E::txtlegpw_Change},
    {&P::armor, &E::txtarmour_Change},         {&P::stun_resistance, &E::txtstunres_Change},
    {&P::speed, &E::txtspeed_Change},          {&P::power, &E::txtpower_Change},
    {&P::endurance, &E::txtendur_Change},      {&P::offense, &E::txtoff_Change},
    {&P::defense, &E::txtdef_Change},          {&P::attitude_normal, &E::txtatnorm_Change},
    {&P::attitude_hyper, &E::txtathyp_Change}, {&P::attitude_jump, &E::txtatjmp_Change},
    {&P::attitude_def, &E::txtatdef_Change},   {&P::attitude_sniper, &E::txtatsnyp_Change},
    {&P::ap_throw, &E::Text1_Change},          {&P::ap_special, &E::Text2_Change},
    {&P::ap_jump, &E::Text3_Change},           {&P::ap_low, &E::Text4_Change},
    {&P::ap_middle, &E::Text5_Change},         {&P::ap_high, &E::Text6_Change},
    {&P::jump_pref, &E::Text7_Change},         {&P::move_forward_pref, &E::Text8_Change},
    {&P::move_back_pref, &E::Text9_Change},    {&P::learning, &E::Text10_Change},
    {&P::color_1, &E::Text12_Change},          {&P::color_2, &E::Text13_Change},
    {&P::color_3, &E::Text14_Change},
};

// Text3_Change to Text6_Change exist in both windows and differ: here Text3_Change belongs to
// required_vitality, in the table above to ap_jump.
constexpr ChangeHandler<SecretOptionsDialog> secret_options_handlers[] = {
    {&P::required_vitality, &S::Text3_Change},
    {&P::required_accuracy, &S::Text4_Change},
    {&P::required_average_damage, &S::Text5_Change},
    {&P::required_difficulty, &S::Text6_Change},
};

} // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const ChangeHandler<PilotEditor>> editor_change_handlers()
{
    return editor_handlers;
}

std::span<const ChangeHandler<SecretOptionsDialog>> secret_options_change_handlers()
{
    return secret_options_handlers;
}

} // namespace vrk
