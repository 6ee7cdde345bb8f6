/*
 * Each builder sets the message type, fills the sub-message that goes with it and returns the
 * result by value. The type and the sub-message are set separately, so a change to one needs the
 * matching change to the other. Numbers go in unchecked, NaN and infinity included.
 */
#include "ServerMessages.h"

namespace audioserver
{
ServerMessages::Msg ServerMessages::indicator (int equipId, int index, double value, const std::string& display)
{
    Msg m;
    m.set_msg_type (Msg::INDICATOR);
    auto& ind = *m.mutable_indicator();
    ind.set_equip_id (equipId);
    ind.set_ind_id (index);
    ind.set_value (value);
    ind.set_display (display);
    return m;
}

ServerMessages::Msg ServerMessages::slotMeter (int slot, float left, float right, bool clipLeft, bool clipRight)
{
    Msg m;
    m.set_msg_type (Msg::AUDIO_LINK_IND);
    auto& l = *m.mutable_audio_link_ind();
    l.set_slot (slot);
    l.set_level_left (left);
    l.set_level_right (right);
    l.set_clip_left (clipLeft);
    l.set_clip_right (clipRight);
    return m;
}

ServerMessages::Msg ServerMessages::queueSize (const std::vector<double>& fillMs, bool underflow)
{
    Msg m;
    m.set_msg_type (Msg::QUEUE_SIZE);
    // Entries keep the order of the vector. With an empty one the sub-message still exists,
    // because the underflow flag is set on it below.
    for (double f : fillMs)
        m.mutable_queue_size()->add_fill_ms (f);
    m.mutable_queue_size()->set_underflow (underflow);
    return m;
}

ServerMessages::Msg ServerMessages::audio (int channel, std::string data)
{
    Msg m;
    m.set_msg_type (Msg::AUDIO);
    m.mutable_audio()->set_channel (channel);
    m.mutable_audio()->set_data (std::move (data));
    return m;
}
} // namespace audioserver
