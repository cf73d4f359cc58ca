namespace tovu::app { void app_anchor() {} }
