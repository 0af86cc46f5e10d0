// GPU choice of the OCR engine: the GPU-use setting, then a Vulkan device probe.
#include "GpuProbe.h"

#include <vulkan/vulkan.h>

#include <QString>

#include "log/Logger.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"

namespace {

// Decides in two stages which device index the OCR engine gets. ChooseOcrGpuIndex reads the
// setting first and touches Vulkan only when it is on; ProbeGpu then lists the devices through a
// short-lived instance and lets PickGpuDevice choose by type alone. The index is a position in
// Vulkan's enumeration order, so no step may sort or filter the list.
constexpr int kDiscreteGpu = VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU;

void GpuLog(int line, const QString& message) {
    WriteLog(LOG_ALL, "mainReal", line, message);
}

bool GpuUseSetting() {
    // The helper opens the store without the cross-process lock: it only reads.
    if (!IsSettingsInited()) {
        InitSettings();
    }
    // Text that is not a number counts as off, since toInt then gives 0.
    QString value = QStringLiteral("0");
    GetSettingValue(kSettingGpuBooster, value);
    return value.toInt() != 0;
}

// Owns one Vulkan instance for the length of a probe.
class CVulkanInstance {
public:
    CVulkanInstance() {
        VkApplicationInfo app{};
        app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
        app.pApplicationName = "base";
        app.applicationVersion = 1;
        app.pEngineName = "unittest";
        app.engineVersion = 1;
        app.apiVersion = VK_MAKE_VERSION(1, 0, 0);
        VkInstanceCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
        info.pApplicationInfo = &app;
        if (vkCreateInstance(&info, nullptr, &m_instance) != VK_SUCCESS) {
            // After a failed creation the handle is not to be relied on; null is what the
            // destructor and ProbeGpu test for.
            m_instance = VK_NULL_HANDLE;
        }
    }
    ~CVulkanInstance() {
        if (m_instance != VK_NULL_HANDLE) {
            vkDestroyInstance(m_instance, nullptr);
        }
    }
    // A copy would destroy the same instance twice.
    CVulkanInstance(const CVulkanInstance&) = delete;
    CVulkanInstance& operator=(const CVulkanInstance&) = delete;
    VkInstance Get() const { return m_instance; }

private:
    VkInstance m_instance = VK_NULL_HANDLE;
};

// Asks for the count first, then fills an array of that size. An error or no device gives an empty
// list.
std::vector<VkPhysicalDeviceProperties> ListDevices(VkInstance instance) {
    uint32_t count = 0;
    if (vkEnumeratePhysicalDevices(instance, &count, nullptr) != VK_SUCCESS || count == 0) {
        return {};
    }
    std::vector<VkPhysicalDevice> devices(count);
    // Vulkan's error codes are negative. VK_INCOMPLETE is positive and accepted: the list is then
    // merely cut short, and count holds the number actually filled in.
    if (vkEnumeratePhysicalDevices(instance, &count, devices.data()) < VK_SUCCESS) {
        return {};
    }
    std::vector<VkPhysicalDeviceProperties> properties(count);
    for (uint32_t i = 0; i < count; ++i) {
        vkGetPhysicalDeviceProperties(devices[i], &properties[i]);
    }
    return properties;
}

int ProbeGpu() {
    const CVulkanInstance instance;
    if (instance.Get() == VK_NULL_HANDLE) {
        GpuLog(__LINE__, "No Vulkan instance, OCR runs on the processor");
        return -1;
    }
    const std::vector<VkPhysicalDeviceProperties> devices = ListDevices(instance.Get());
    std::vector<int> types;
    for (const VkPhysicalDeviceProperties& device : devices) {
        types.push_back(device.deviceType);
    }
    const int chosen = PickGpuDevice(types);
    // Logs the devices up to the chosen one: choosing index 1 of 3 logs 0 and 1. With -1 the loop
    // does not run.
    for (int i = 0; i <= chosen; ++i) {
        GpuLog(__LINE__, QString("GPU devices: %1, name: %2, type: %3")
                             .arg(devices.size())
                             .arg(QString::fromUtf8(devices[i].deviceName))
                             .arg(types[i]));
    }
    return chosen;
}

}  // namespace

// Types {1, 2, 2} give 1, the first discrete device; {1, 1} give 1, the last one.
int PickGpuDevice(const std::vector<int>& deviceTypes) {
    for (size_t i = 0; i < deviceTypes.size(); ++i) {
        if (deviceTypes[i] == kDiscreteGpu) {
            return static_cast<int>(i);
        }
    }
    // The cast comes before the subtraction, so an empty list gives 0 - 1 = -1 rather than a
    // wrapped unsigned value.
    return static_cast<int>(deviceTypes.size()) - 1;
}

// The result -1 covers the setting being off, no Vulkan instance and no device; the caller cannot
// tell these apart.
int ChooseOcrGpuIndex() {
    if (!GpuUseSetting()) {
        GpuLog(__LINE__, "GPU is not used for OCR");
        return -1;
    }
    GpuLog(__LINE__, "GPU is used for OCR");
    return ProbeGpu();
}
