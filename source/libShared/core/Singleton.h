// Process-wide objects: a class T derives from CSingleton<T> and is reached through
// CSingleton<T>::Instance, which creates it on first use. The class mutex guards
// only the pointer; the object guards its own state. Any thread may call in.
#pragma once

#include <mutex>

template <class T>
class CSingleton {
public:
    static T* Instance() {
        std::lock_guard<std::mutex> lock(s_mutex);
        if (s_instance == nullptr) {
            s_instance = new T();
        }
        return s_instance;
    }

    virtual ~CSingleton() = default;

    // Deletes the object; a later Instance() creates a new one.
    virtual void Release() {
        std::lock_guard<std::mutex> lock(s_mutex);
        T* instance = s_instance;
        s_instance = nullptr;
        delete instance;
    }

private:
    static inline std::mutex s_mutex;
    static inline T* s_instance = nullptr;
};
