// Which GPU the OCR engine is asked to use: none unless the GPU-use setting is on,
// then the first discrete device the Vulkan loader lists, else the last one listed.
// Thread: any; each probe makes and destroys its own Vulkan instance.
#pragma once

#include <vector>

// The index of the GPU to use, -1 for the processor. Logs what it decides.
int ChooseOcrGpuIndex();

// The device choice over the Vulkan device types in enumeration order: the first
// discrete GPU (type 2), else the last device; -1 for none.
int PickGpuDevice(const std::vector<int>& deviceTypes);
