#include "PreviewPlayer.h"

void AudioPlayer::prepareToPlay (int samplesPerBlock, double sampleRate) noexcept
{
    blockSize = samplesPerBlock;
    rate = sampleRate;
}
