#pragma once

// Our stand-in for the platform's location services. The application makes a manager, asks for
// authorisation and starts updates; a test or the client's console injects what the platform would
// send: locations, failures, whether location services are on and the authorisation status.
// Injected locations and failures reach only managers that are updating, as on the device.

#include <memory>
#include <string>
#include <vector>

namespace sim {

struct Location {
    double latitude = 0;
    double longitude = 0;
};

// The platform's authorisation statuses, by their numbers.
enum class LocationAuthorization {
    NotDetermined = 0,
    Restricted = 1,
    Denied = 2,
    AuthorizedAlways = 3,
    AuthorizedWhenInUse = 4,
};

class LocationDelegate {
public:
    virtual ~LocationDelegate() = default;
    virtual void didUpdateLocations(const std::vector<Location>& locations) = 0;
    // The failure's localised description.
    virtual void didFailWithError(const std::string& description) = 0;
};

class LocationManager : public std::enable_shared_from_this<LocationManager> {
public:
    // The platform's "nearest ten metres" accuracy constant, in metres.
    static constexpr double kAccuracyNearestTenMeters = 10.0;

    static std::shared_ptr<LocationManager> create();
    ~LocationManager();
    LocationManager(const LocationManager&) = delete;
    LocationManager& operator=(const LocationManager&) = delete;

    // Not owned; null stops delivery.
    void setDelegate(LocationDelegate* delegate) { _delegate = delegate; }
    LocationDelegate* delegate() const { return _delegate; }

    // While the status is not determined, the player's answer (setAuthorizationAnswer) becomes the
    // status; otherwise nothing changes, as the system asks only once.
    void requestWhenInUseAuthorization();
    int authorizationRequests() const { return _authorizationRequests; }

    void setDesiredAccuracy(double metres) { _desiredAccuracy = metres; }
    double desiredAccuracy() const { return _desiredAccuracy; }
    void setDistanceFilter(double metres) { _distanceFilter = metres; }
    double distanceFilter() const { return _distanceFilter; }

    void startUpdatingLocation() { _updating = true; }
    void stopUpdatingLocation() { _updating = false; }
    bool isUpdating() const { return _updating; }

    // The platform's class-level answers.
    static bool locationServicesEnabled();
    static LocationAuthorization authorizationStatus();

    // Injection. The deliveries answer how many managers received them.
    static void setLocationServicesEnabled(bool enabled);
    static void setAuthorizationStatus(LocationAuthorization status);
    static void setAuthorizationAnswer(LocationAuthorization answer);
    static int injectLocations(const std::vector<Location>& locations);
    static int injectFailure(const std::string& description);

    // Back to services on, status not determined, answer "when in use" (tests).
    static void reset();

private:
    LocationManager() = default;

    LocationDelegate* _delegate = nullptr;
    double _desiredAccuracy = -1;  // the platform's "best" until set
    double _distanceFilter = -1;   // "none" until set
    bool _updating = false;
    int _authorizationRequests = 0;
};

}  // namespace sim
