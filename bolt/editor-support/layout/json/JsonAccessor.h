/*
 * Declares a stateless reader over const RapidJSON values, shared through getInstance(). A lookup
 * returns a reference that can be fed to the next lookup, so a path can be followed step by step
 * and checked once at its end with isValid().
 */
#pragma once

// Default-valued getters over parsed RapidJSON values: an absent member and a null member both give
// the caller's default, and no getter reports an error.

#include <rapidjson/document.h>

namespace studio {

class JsonAccessor {
public:
    static JsonAccessor* getInstance();
    static void destroyInstance();

    // The references point into the caller's document or at a shared null value, so the document
    // must outlive them.
    const rapidjson::Value& getSubValue(const rapidjson::Value& value, const char* key);
    const rapidjson::Value& getSubValueFromArray(const rapidjson::Value& value, const char* key, unsigned index);
    const rapidjson::Value& getObjectFromArray(const rapidjson::Value& value, const char* key, unsigned index);
    const rapidjson::Value& getArrayElement(const rapidjson::Value& array, unsigned index);

    // A real number is truncated toward zero; one that an int cannot hold gives def.
    int getIntValue(const rapidjson::Value& value, const char* key, int def = 0);
    float getFloatValue(const rapidjson::Value& value, const char* key, float def = 0.0f);
    bool getBoolValue(const rapidjson::Value& value, const char* key, bool def = false);
    const char* getStringValue(const rapidjson::Value& value, const char* key, const char* def = nullptr);
    // A member that is not an array gives def, while an empty array gives 0.
    int getArrayCount(const rapidjson::Value& value, const char* key, int def = 0);
    float getFloatValueFromArray(const rapidjson::Value& value, const char* key, unsigned index, float def = 0.0f);
    const char* getStringValueFromArray(const rapidjson::Value& value, const char* key, unsigned index,
                                        const char* def = nullptr);

    bool isValid(const rapidjson::Value& value);
    bool hasMember(const rapidjson::Value& value, const char* key);
    bool isValidArrayIndex(const rapidjson::Value& value, int index);
};

}  // namespace studio
