// Replaced as the platform layer grows.
namespace tovu::platform { void platform_anchor() {} }
