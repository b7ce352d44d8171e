#include "VKIOPortConfiguration.h"

void registerVKIOPortConfigurationMetaType()
{
    qRegisterMetaType<VKIOPortConfiguration>("VKIOPortConfiguration");
}
