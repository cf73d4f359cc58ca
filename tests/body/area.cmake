tovu_area_tests(body DEPS tovu::body tovu::codec tovu::json tovu::platform)
