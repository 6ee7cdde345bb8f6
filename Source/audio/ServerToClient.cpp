/*
 * Flattens an indicator into doubles, the first holding both record kind and id, and queues it
 * through the first channel's appendRecord.
 */
#include "audio/ServerToClient.h"

void ServerToClient::appendIndicator (int equipId, int index, double value)
{
    if (chans.empty() || equipId < 0 || equipId >= ServerToClientChan::numUnitIds)
        return;
    // Unit 42 gives 10042; the largest id gives 19999, still below slotRecord, so recordSize()
    // reads three values.
    const double record[] = { ServerToClientChan::unitRecord + equipId, (double) index, value };
    chans.front()->appendRecord (record, ServerToClientChan::unitRecordSize);
}

void ServerToClient::appendSlotIndicator (int slot, float left, float right, bool leftClip, bool rightClip)
{
    if (chans.empty() || slot < 0 || slot >= ServerToClientChan::numSlots)
        return;
    const double record[] = { ServerToClientChan::slotRecord + slot, (double) left, (double) right,
                              leftClip ? 1.0 : 0.0, rightClip ? 1.0 : 0.0 };
    // The result is not used: an indicator that finds `incoming` too full is dropped.
    chans.front()->appendRecord (record, ServerToClientChan::slotRecordSize);
}
