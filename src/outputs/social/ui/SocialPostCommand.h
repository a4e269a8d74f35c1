#pragma once
// The main window's "post a social message" command, up to the service's post: the window is
// preset with the destinations of the last manual post ("SocialPostReferences" under
// HKEY_CURRENT_USER and the services key, default "twitter") and an empty message; after OK the
// chosen destinations are stored there and the message goes to the service's SocialPost.
namespace kestrune {

class cKIVService;

// False, with nothing shown, without a service; false after Cancel. True when the message was
// handed to the service (the caller then refreshes that service's items grid).
bool ShowSocial(cKIVService* service);

}  // namespace kestrune
